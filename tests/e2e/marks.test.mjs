// Marks in the real program (WebKitGTK, whose number fields keep text they cannot read
// where Chromium's drop it): an unreadable rate keeps its last readable value stored across
// a restart; an unreadable usage and a usage in kilolitres are marked.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const SVC_FEE = '#rates input[data-k="svcFee"]';

// A mark's sentence (the buttons that mend the entry aside), or null while none shows.
const markOf = (id) =>
  `const m = document.getElementById(${JSON.stringify(id)}); return m && !m.hidden ? m.firstChild.data : null`;
const mendsOf = (id) =>
  `return [...document.querySelectorAll('#${id} .mend')].map((b) => b.textContent).join('|')`;
const amountOf = (row) =>
  `return document.querySelector('#lines tr:nth-child(${row}) td.num').textContent`;
const storedSvcFee =
  "return JSON.parse(localStorage.getItem('ostrelle-rates') ?? '{}').svcFee ?? null";
const fieldState = (selector) =>
  `const f = document.querySelector(${JSON.stringify(selector)}); ` +
  "return [f.value, f.validity.badInput, document.getElementById('total').textContent]";

// Clicks a field until it has the focus (a click that comes before the engine has drawn
// the scrolled page lands elsewhere), then replaces its text by typing. Each click is
// given a second to move the focus before the next.
async function typeInField(app, env, id, selector, text) {
  const focused = `return document.activeElement === document.querySelector(${JSON.stringify(selector)})`;
  let last = null;
  await e2e.until(`the focus in ${selector} after a click on it`, async () => {
    const at = await e2e.centreOf(app, env, id, selector);
    // xdotool's synced move waits for a motion that never comes when the pointer is there.
    if (last?.join() === at.join()) await e2e.tool('xdotool', ['click', '1'], env);
    else await e2e.click(env, at);
    last = at;
    return e2e
      .until('the focus to follow the click', () => app.evaluate(focused), 1000)
      .catch(() => false);
  });
  await e2e.replaceText(env, text);
}

describe('marks in the Linux program', () => {
  const shared = e2e.sharedScreenAndHome();

  it('an unreadable rate is marked and never stored: its value from before the edit comes back after a restart', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, 'details.card > summary'));
      await typeInField(app, home.env, id, SVC_FEE, '0.3');
      await e2e.untilAnswer(app, 'typed rate stored', storedSvcFee, (v) => v === 0.3);
      // The edit from 0.3 begins as the field takes the focus again.
      await e2e.tool('xdotool', ['key', '--clearmodifiers', 'Tab'], home.env);
      await e2e.click(home.env, await e2e.centreOf(app, home.env, id, SVC_FEE));
      await e2e.tool('xdotool', ['key', 'End'], home.env);
      await e2e.tool('xdotool', ['type', '--delay', '20', ',5'], home.env);
      const mark = await e2e.untilAnswer(
        app,
        'rate mark',
        markOf('rate-svcFee-mark'),
        (m) => m !== null,
      );
      assert.match(mark, /Kept for this visit only: 0\.3 stays saved\.$/);
      await e2e.untilRatesWritten(app);
      assert.equal(await app.evaluate(storedSvcFee), 0.3);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });

    await e2e.withProgram(home, async (app, id) => {
      assert.equal(await app.evaluate(`return document.querySelector('${SVC_FEE}').value`), '0.3');
      assert.equal(await app.evaluate(markOf('rate-svcFee-mark')), null);
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });

  it('a usage with a decimal comma and one in kilolitres are marked; the bill is what the fields hold', async () => {
    // A home of its own: the invoice rates, whatever the test above stored.
    const fresh = e2e.tempHome(shared.display.display, { name: 'fresh' });
    try {
      await usageMarks(fresh);
    } finally {
      await fresh.remove();
    }
  });
});

async function usageMarks(home) {
  await e2e.withProgram(home, async (app, id) => {
    await typeInField(app, home.env, id, '#elec', '203,5');
    await e2e.untilAnswer(
      app,
      'typed usage',
      fieldState('#elec'),
      ([v, bad]) => bad || v === '2035',
    );
    const mark = await e2e.untilAnswer(app, 'usage mark', markOf('elec-mark'), (m) => m !== null);
    const [value, bad, total] = await app.evaluate(fieldState('#elec'));
    // Either engine's way is marked for what it is: the text kept and unreadable (the
    // usage counts 0: $73.41), or the comma dropped.
    if (bad)
      assert.deepEqual(
        [mark, total],
        ['Not a number: this counts as 0; a comma is not a decimal point here.', '$73.41'],
      );
    else assert.equal(mark, `${Number(value)} is used; a comma is not a decimal point here.`);
    assert.equal(
      await app.evaluate("return document.getElementById('elec').getAttribute('aria-invalid')"),
      'true',
    );
    // Both engines offer what it could mean, say so beside the total, and one click mends it.
    assert.equal(await app.evaluate(mendsOf('elec-mark')), 'Use 203.5|Use 2035');
    assert.equal(
      await app.evaluate("return document.getElementById('doubtOut').textContent"),
      `Includes a doubtful entry: Electricity ${bad ? '203,5' : value} kWh`,
    );
    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#elec-mark .mend'));
    await e2e.untilAnswer(app, 'electricity at 203.5 kWh', amountOf(1), (a) => a === '$33.58');
    assert.equal(await app.evaluate(markOf('elec-mark')), null);

    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '.toggle[data-m="elec"]'));
    await typeInField(app, home.env, id, '#elec-cur', '87,047');
    await e2e.untilAnswer(
      app,
      'reading mends',
      mendsOf('elec-cur-mark'),
      (m) => m === 'Use 87047|Use 87.047',
    );
    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#elec-cur-mark .mend'));
    await e2e.untilAnswer(
      app,
      'electricity at 203 kWh from readings',
      amountOf(1),
      (a) => a === '$33.50',
    );

    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, 'details.card > summary'));
    await typeInField(app, home.env, id, '#rates input[data-k="elec"]', '18.7');
    await e2e.untilAnswer(
      app,
      'the rate in dollars',
      mendsOf('doubtOut'),
      (m) => m === 'Use 0.187',
    );
    await e2e.click(home.env, await e2e.centreOf(app, home.env, id, '#doubtOut .mend'));
    await e2e.untilAnswer(app, 'electricity at 0.187 $/kWh', amountOf(1), (a) => a === '$37.96');

    await typeInField(app, home.env, id, '#cw', '13.595');
    await e2e.untilAnswer(app, 'typed usage', fieldState('#cw'), ([v]) => v === '13.595');
    assert.equal(
      await e2e.untilAnswer(app, 'kL mark', markOf('cw-mark'), (m) => m !== null),
      'Under a litre a day: water is counted in litres (1 kL = 1000 L).',
    );
    await e2e.closeWindow(home.env, id);
    assert.equal((await app.exit()).code, 0);
  });
}
