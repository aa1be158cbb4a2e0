// Meter readings, Clear usage and Copy breakdown.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { until } from '../support/until.mjs';
import {
  DATE_FIELDS,
  SHIPPED_AMOUNTS,
  USAGE_FIELDS,
  assertBreakdownMatchesCard,
  readCard,
  setField,
  typeInto,
} from './card.mjs';

const METERS = ['elec', 'cw', 'hw'];

const suite = pageSuite({ serve: true });
const { withPage } = suite;

const meterState = (page, key) =>
  page.evaluate((k) => {
    const button = document.querySelector(`.toggle[data-m="${k}"]`);
    const field = document.getElementById(k);
    const row = document.querySelector(`#m-${k} .readings`);
    return {
      on: document.getElementById(`m-${k}`).classList.contains('reading-mode'),
      caption: button.textContent,
      pressed: button.getAttribute('aria-pressed'),
      readOnly: field.readOnly,
      opacity: getComputedStyle(field).opacity,
      rowShown: getComputedStyle(row).display !== 'none',
      value: field.value,
    };
  }, key);

describe('reading mode', () => {
  test('on the shipped fields each toggle changes no amount and switches caption, state and field', async () => {
    await withPage(async ({ page }) => {
      for (const key of METERS) {
        await page.click(`.toggle[data-m="${key}"]`);
        assert.deepEqual(await meterState(page, key), {
          on: true,
          caption: 'Enter usage directly',
          pressed: 'true',
          readOnly: true,
          opacity: '0.7',
          rowShown: true,
          value: { elec: '203', cw: '3650', hw: '0' }[key],
        });
        const card = await readCard(page);
        assert.deepEqual(card.amounts, SHIPPED_AMOUNTS, key);
        assert.equal(card.total, '$110.26');
      }
      for (const key of METERS) {
        await page.click(`.toggle[data-m="${key}"]`);
        const state = await meterState(page, key);
        assert.deepEqual(
          [state.on, state.caption, state.pressed, state.readOnly, state.opacity, state.rowShown],
          [false, 'Use meter readings', 'false', false, '1', false],
        );
      }
    });
  });

  // Each case: meter, readings typed (previous, current), the usage field's text and the detail.
  const CASES = [
    ['current below previous gives 0', 'elec', '500', '450', '0', '0 kWh × $0.165', '$0.00'],
    [
      'fractional readings give the difference to their own decimals',
      'elec',
      '100.1',
      '100.3',
      '0.2',
      '0.2 kWh × $0.165',
      '$0.03',
    ],
    ['an empty previous reading counts 0', 'cw', '', '120', '120', '120 L × $0.00507', '$0.61'],
    ['an unparsable current reading counts 0', 'hw', '10', '-', '0', '0 L × $0.00507', '$0.00'],
    ['negative readings', 'hw', '-50', '-20', '30', '30 L × $0.00507', '$0.15'],
  ];
  for (const [name, key, prev, cur, usage, detail, amount] of CASES) {
    test(name, async () => {
      await withPage(async ({ page }) => {
        await page.click(`.toggle[data-m="${key}"]`);
        await typeInto(page, `#${key}-prev`, prev);
        await typeInto(page, `#${key}-cur`, cur);
        const row = { elec: 0, cw: 2, hw: 3 }[key];
        const card = await readCard(page);
        assert.equal(await page.inputValue(`#${key}`), usage);
        assert.equal(card.details[row], detail);
        assert.equal(card.amounts[row], amount);
        assertBreakdownMatchesCard(card);
      });
    });
  }

  test('while on, every run overwrites the usage from the readings without firing its events', async () => {
    await withPage(async ({ page }) => {
      await page.click('.toggle[data-m="elec"]');
      await page.evaluate(() => {
        window.usageEvents = 0;
        document.getElementById('elec').addEventListener('input', () => window.usageEvents++);
        document.getElementById('elec').addEventListener('change', () => window.usageEvents++);
      });
      await setField(page, 'elec-cur', '87100');
      assert.equal(await page.inputValue('#elec'), '256');
      await page.evaluate(() => {
        document.getElementById('elec').value = '999';
      });
      await setField(page, 'startE', '2026-09-20'); // any other edit runs the computation again
      assert.equal(await page.inputValue('#elec'), '256');
      assert.equal(await page.evaluate(() => window.usageEvents), 0);
      assert.equal((await readCard(page)).details[0], '256 kWh × $0.165');
    });
  });

  test('turning a meter off leaves the last usage in its field, editable', async () => {
    await withPage(async ({ page }) => {
      await page.click('.toggle[data-m="cw"]');
      await typeInto(page, '#cw-prev', '1000');
      await typeInto(page, '#cw-cur', '1250.5');
      await page.click('.toggle[data-m="cw"]');
      assert.equal(await page.inputValue('#cw'), '250.5');
      assert.equal(await page.locator('#cw').isEditable(), true);
      assert.equal((await readCard(page)).details[2], '250.5 L × $0.00507');
      await typeInto(page, '#cw', '40');
      assert.equal((await readCard(page)).details[2], '40 L × $0.00507');
      await page.click('.toggle[data-m="cw"]'); // on again: readings win
      assert.equal(await page.inputValue('#cw'), '250.5');
    });
  });
});

describe('clear usage', () => {
  test('empties the nine fields; dates, rates and modes stay; daily charges remain', async () => {
    await withPage(async ({ page }) => {
      await page.click('.toggle[data-m="elec"]');
      await page.click('details > summary');
      await typeInto(page, '#rates input[data-k="svcFee"]', '0.5');
      await setField(page, 'startG', '2026-09-20');
      await page.click('#clear');
      const fields = await page.evaluate(
        (ids) => ids.map((id) => document.getElementById(id).value),
        [...USAGE_FIELDS, ...DATE_FIELDS],
      );
      assert.deepEqual(fields, [
        '0',
        '',
        '',
        '',
        '',
        '',
        '',
        '',
        '',
        '2026-09-25',
        '2026-10-28',
        '2026-09-20',
        '2026-10-26',
      ]);
      assert.deepEqual(
        [(await meterState(page, 'elec')).on, (await meterState(page, 'cw')).on],
        [true, false],
      );
      assert.equal(await page.inputValue('#rates input[data-k="svcFee"]'), '0.5');
      const card = await readCard(page);
      assert.deepEqual(card.amounts, [
        '$0.00',
        '$29.37',
        '$0.00',
        '$0.00',
        '$0.00',
        '$0.00',
        '$9.00',
        '$0.00',
        '$16.50',
      ]);
      assert.deepEqual(
        [card.details[0], card.details[2], card.details[3], card.details[4]],
        [
          '0 kWh × $0.165',
          '0 L × $0.00507',
          '0 L × $0.00507',
          '0 L × $0.0122  (limit 125 × 36 days = 4500 L)',
        ],
      );
      assert.equal(card.sub, '$54.87');
      assert.equal(card.gst, '$5.49');
      assert.equal(card.total, '$60.36');
      assertBreakdownMatchesCard(card);
    });
  });
});

describe('copy breakdown', () => {
  // The page served over HTTP (the clipboard needs a secure origin) under a paused clock.
  const paused = () => ({ url: suite.url, clock: true });
  const caption = (page) => page.textContent('#copy');
  // The caption once the clipboard has answered.
  const answered = (page) =>
    until(
      'an answer to "Copy breakdown"',
      async () => {
        const shown = await caption(page);
        return shown !== 'Copy breakdown' && shown;
      },
      10000,
      10,
    );

  test('granted: the clipboard holds exactly the breakdown, "Copied ✓" until 1600 ms after the answer', async () => {
    await withPage(paused(), async ({ context, page }) => {
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.url });
      const edits = [
        ['elec', '312.25'],
        ['hw', '4321'],
        ['endG', '2026-10-30'],
        ['cw', '-5'],
      ];
      for (const [id, value] of edits) {
        await setField(page, id, value);
        await page.click('#copy');
        assert.equal(await answered(page), 'Copied ✓');
        assert.equal(await page.textContent('#copyStatus'), 'Copied ✓');
        const copied = await page.evaluate(() => navigator.clipboard.readText());
        const card = await readCard(page);
        assert.equal(copied, card.breakdown, `after ${id}`);
        assertBreakdownMatchesCard(card);
        await page.clock.runFor(1599);
        assert.equal(await caption(page), 'Copied ✓');
        await page.clock.runFor(1);
        assert.equal(await caption(page), 'Copy breakdown');
        assert.equal(await page.textContent('#copyStatus'), '');
      }
    });
  });

  const REFUSALS = [
    [
      'writeText rejects',
      () => {
        navigator.clipboard.writeText = () =>
          Promise.reject(new DOMException('denied', 'NotAllowedError'));
      },
    ],
    [
      'writeText throws at once',
      () => {
        navigator.clipboard.writeText = () => {
          throw new TypeError('no clipboard');
        };
      },
    ],
    [
      'no clipboard interface at all',
      () => {
        Object.defineProperty(Navigator.prototype, 'clipboard', {
          configurable: true,
          get: () => undefined,
        });
      },
    ],
  ];
  for (const [name, initScript] of REFUSALS) {
    test(`refused (${name}): "Copy not allowed here", then "Copy breakdown" 1600 ms later`, async () => {
      await withPage({ ...paused(), initScript }, async ({ page }) => {
        await page.click('#copy');
        assert.equal(await answered(page), 'Copy not allowed here');
        assert.equal(await page.textContent('#copyStatus'), 'Copy not allowed here');
        await page.clock.runFor(1599);
        assert.equal(await caption(page), 'Copy not allowed here');
        await page.clock.runFor(1);
        assert.equal(await caption(page), 'Copy breakdown');
        assert.equal((await readCard(page)).total, '$110.26', 'nothing else changes');
      });
    });
  }

  test('quick clicks: each writes the latest breakdown and restores 1600 ms after its own answer', async () => {
    const initScript = () => {
      window.answers = [];
      navigator.clipboard.writeText = (text) =>
        new Promise((resolve, reject) => window.answers.push({ text, resolve, reject }));
    };
    await withPage({ ...paused(), initScript }, async ({ page }) => {
      await page.evaluate(() => {
        window.base = Date.now();
        window.captions = [];
        const button = document.getElementById('copy');
        new MutationObserver(() =>
          window.captions.push([Date.now() - window.base, button.textContent]),
        ).observe(button, {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      const answer = (i, ok) =>
        page.evaluate(
          ([n, yes]) =>
            yes ? window.answers[n].resolve() : window.answers[n].reject(new Error('no')),
          [i, ok],
        );

      await page.click('#copy'); // t = 0
      await page.clock.runFor(200);
      await answer(0, true); // t = 200: Copied
      await page.clock.runFor(300);
      await setField(page, 'elec', '10');
      await page.click('#copy'); // t = 500
      await page.clock.runFor(500);
      await answer(1, false); // t = 1000: refused
      await page.clock.runFor(800); // t = 1800: the first click's restore
      await page.clock.runFor(800); // t = 2600: the second click's restore
      const log = await page.evaluate(() => ({
        captions: window.captions,
        texts: window.answers.map((a) => a.text),
      }));
      assert.deepEqual(log.captions, [
        [200, 'Copied ✓'],
        [1000, 'Copy not allowed here'],
        [1800, 'Copy breakdown'],
        [2600, 'Copy breakdown'],
      ]);
      assert.match(log.texts[0], /^Electricity: \$33\.50 {2}\(203 kWh × \$0\.165\)$/m);
      assert.match(log.texts[1], /^Electricity: \$1\.65 {2}\(10 kWh × \$0\.165\)$/m);
      assert.equal(log.texts[1], await page.evaluate('breakdownNow()'));
    });
  });
});
