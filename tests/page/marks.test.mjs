// Marks under doubtful entries, typed as a person types; rates kept while unreadable; texts
// that state a rate; edited rates on the card, the printout and in the editor; narrow windows.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { pageSuite, ROOT } from './browser.mjs';
import { readCard, reloadWhenStored, storedItem, typeInto, visibleText } from './card.mjs';

const suite = pageSuite({ serve: true });
const { withPage } = suite;

const KEY = 'ostrelle-rates';
const stored = async (page) => JSON.parse(await storedItem(page, KEY));
const rate = (k) => `#rates input[data-k="${k}"]`;

async function openRates(page) {
  if (!(await page.$eval('details', (d) => d.open))) await page.click('details > summary');
}

const reading = (key) => (page) => page.click(`.toggle[data-m="${key}"]`);

// Every mark on show, by id (its sentence, without the buttons that mend the entry), and
// how each field is tied to its marks.
const marks = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('.mark')]
        .filter((m) => !m.hidden)
        .map((m) => [m.id, m.firstChild.data]),
    ),
  );
const ties = (page, selector) =>
  page.$eval(selector, (f) => [f.getAttribute('aria-invalid'), f.getAttribute('aria-describedby')]);

// Sets fields by selector as a script would, "input" then "change": the oracle page.
const setFields = (page, values) =>
  page.evaluate((pairs) => {
    for (const [selector, text] of pairs) {
      const field = document.querySelector(selector);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, values);

const NAN = 'Not a number: this counts as 0.';
const KL = 'Under a litre a day: water is counted in litres (1 kL = 1000 L).';
const ROLLED =
  'Below the previous reading, so the usage counts as 0. Did the meter roll over, or was it replaced?';

// What the engine keeps of typed text, and one mark of each place (usage, reading, dates,
// rate), typed as a person types; the rules' thresholds are tested on plain values in
// tests/model. Field, what is typed (in order, one field after another), the mark expected
// on the first listed mark id (null: no mark anywhere), and a set-up. Date fields take their keys
// segment by segment, month first, as Chromium's en-US date field does.
const CASES = [
  { name: 'empty usage', typed: [['#elec', '']], mark: null },
  { name: 'lone minus', typed: [['#elec', '-']], mark: ['elec-mark', NAN] },
  { name: '1e400', typed: [['#elec', '1e400']], mark: ['elec-mark', NAN] },
  { name: 'plain decimal', typed: [['#elec', '203.5']], mark: null },
  { name: 'fullwidth digits become digits', typed: [['#elec', '１２']], mark: null },
  {
    name: 'decimal comma',
    typed: [['#elec', '203,5']],
    mark: ['elec-mark', '2035 is used; a comma is not a decimal point here.'],
  },
  {
    name: 'thousands blank',
    typed: [['#cw', '1 234']],
    mark: ['cw-mark', '1234 is used; blanks were left out.'],
  },
  {
    name: 'dollar sign',
    typed: [['#elec', '$12']],
    mark: ['elec-mark', '12 is used; "$" was left out.'],
  },
  {
    name: 'unit typed',
    typed: [['#elec', '12kWh']],
    mark: ['elec-mark', '12 is used; "kWh" was left out.'],
  },
  {
    name: 'second point',
    typed: [['#elec', '1.5.2']],
    mark: ['elec-mark', '1.52 is used; a second point was left out.'],
  },
  {
    name: 'readings off a kL register',
    setUp: reading('cw'),
    typed: [
      ['#cw-prev', '1404.2'],
      ['#cw-cur', '1417.795'],
    ],
    mark: ['cw-mark', KL],
    tied: '#cw',
  },
  {
    name: 'current reading below the previous',
    setUp: reading('elec'),
    typed: [['#elec-cur', '120']],
    mark: ['elec-cur-mark', ROLLED],
  },
  {
    name: 'unreadable reading',
    setUp: reading('hw'),
    typed: [['#hw-prev', '4e']],
    mark: ['hw-prev-mark', NAN],
  },
  {
    name: 'two-digit start year',
    typed: [['#startE', '092526']],
    mark: ['periodE-mark', 'Check the dates: the year 0026 is before 2000.'],
  },
  {
    name: 'rate typed in cents',
    setUp: openRates,
    typed: [[rate('elec'), '18.7']],
    mark: [
      'rate-elec-mark',
      'Rates are in dollars per unit ($/kWh), not cents: the invoice has 0.165.',
    ],
  },
  {
    name: 'unreadable rate',
    setUp: openRates,
    typed: [[rate('svcFee'), '-']],
    mark: ['rate-svcFee-mark', `${NAN} Kept for this visit only: 0.38 stays saved.`],
  },
  {
    name: 'rate with a decimal comma',
    setUp: openRates,
    typed: [[rate('gstRate'), '0,15']],
    mark: [
      'rate-gstRate-mark',
      '15 is used; a comma is not a decimal point here. Kept for this visit only: 0.1 stays saved.',
    ],
  },
];

// Types `text` into a field; resolves once the page has also run the task it queues after a
// key: a key the field refuses whole fires no "input", and is only noted in that task.
async function type(page, selector, text) {
  if (selector.startsWith('#start') || selector.startsWith('#end')) {
    await page.focus(selector);
    await page.keyboard.type(text);
  } else {
    await typeInto(page, selector, text);
  }
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

describe('marks under fields', () => {
  test('the table of cases, typed key by key; the bill is what the fields hold gives', async () => {
    for (const c of CASES) {
      let seen;
      await withPage(async ({ page }) => {
        await c.setUp?.(page);
        for (const [selector, text] of c.typed) await type(page, selector, text);
        const shown = await marks(page);
        if (c.mark === null) {
          assert.deepEqual(shown, {}, c.name);
        } else {
          const [id, text] = c.mark;
          assert.deepEqual(shown, { [id]: text }, c.name);
          // The mark is tied to the field it is about (and, for a period, to both dates).
          const field = c.tied ?? c.typed.at(-1)[0];
          const [invalid, describedBy] = await ties(page, field);
          assert.equal(invalid, 'true', `${c.name}: ${field}`);
          assert.ok(
            describedBy.split(' ').includes(id),
            `${c.name}: ${field} described by ${describedBy}`,
          );
        }
        assert.doesNotMatch(await visibleText(page), /NaN|Infinity/, c.name);
        const values = [];
        for (const [selector] of c.typed) values.push([selector, await page.inputValue(selector)]);
        seen = { values, text: (await readCard(page)).breakdown };
      });
      // The same values set by a script, where the engine left nothing out: the same bill.
      await withPage(async ({ page }) => {
        await c.setUp?.(page);
        await setFields(page, seen.values);
        assert.equal((await readCard(page)).breakdown, seen.text, c.name);
      });
    }
  });

  test('a mark goes as soon as its entry is mended, and a typed key elsewhere leaves it untouched', async () => {
    await withPage(async ({ page }) => {
      await typeInto(page, '#elec', '203,5');
      await typeInto(page, '#cw', '13.595');
      assert.deepEqual(Object.keys(await marks(page)), ['elec-mark', 'cw-mark']);
      // Count every change to the marks while typing in a third field.
      await page.evaluate(() => {
        window.markChanges = 0;
        const observer = new MutationObserver((records) => (window.markChanges += records.length));
        for (const node of document.querySelectorAll('.mark, #elec, #cw'))
          observer.observe(node, {
            subtree: true,
            childList: true,
            characterData: true,
            attributes: true,
          });
      });
      await typeInto(page, '#hw', '4100');
      assert.equal(await page.evaluate(() => window.markChanges), 0);
      // Deleting a character starts the field afresh: the engine's text is what was meant.
      await page.click('#elec');
      await page.keyboard.press('End');
      await page.keyboard.press('Backspace');
      assert.deepEqual(Object.keys(await marks(page)), ['cw-mark']);
      assert.deepEqual(await ties(page, '#elec'), [null, null]);
      await typeInto(page, '#cw', '13595');
      assert.deepEqual(await marks(page), {});
    });
  });

  test('pasted text: what the field kept is compared with the paste, its outer blanks aside', async () => {
    await withPage({ url: suite.url }, async ({ context, page }) => {
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.url });
      const paste = async (text) => {
        await page.evaluate((t) => navigator.clipboard.writeText(t), text);
        await page.fill('#elec', '');
        await page.focus('#elec');
        await page.keyboard.press('Control+V');
      };
      await paste('203,5');
      assert.deepEqual(await marks(page), {
        'elec-mark': '2035 is used; a comma is not a decimal point here.',
      });
      await paste(' 40\n');
      assert.equal(await page.inputValue('#elec'), '40');
      assert.deepEqual(await marks(page), {});
    });
  });

  test('Clear usage and reading mode take away marks of entries they overwrite', async () => {
    await withPage(async ({ page }) => {
      await typeInto(page, '#cw', '12kL');
      assert.deepEqual(Object.keys(await marks(page)), ['cw-mark']);
      await page.click('.toggle[data-m="cw"]');
      assert.deepEqual(await marks(page), {});
      await page.click('.toggle[data-m="cw"]');
      await typeInto(page, '#elec', '1,5');
      await page.click('#clear');
      assert.deepEqual(await marks(page), {});
    });
  });
});

describe('rates kept while unreadable', () => {
  test('an unreadable or cut-short rate leaves the value it had when its edit began stored, also for a reload', async () => {
    await withPage(async ({ page }) => {
      await openRates(page);
      await typeInto(page, rate('svcFee'), '0.3');
      await typeInto(page, rate('heat'), '0.02');
      assert.equal((await stored(page)).svcFee, 0.3);
      // A comma and a digit more: the engine keeps 0.35, the bill uses it, storage keeps 0.3.
      await page.keyboard.press('Tab', { delay: 0 });
      await page.click(rate('svcFee'));
      await page.keyboard.press('End');
      await page.keyboard.type(',5');
      assert.equal(await page.inputValue(rate('svcFee')), '0.35');
      assert.equal((await readCard(page)).details[8], '33 days × $0.35');
      assert.equal(
        (await marks(page))['rate-svcFee-mark'],
        '0.35 is used; a comma is not a decimal point here. Kept for this visit only: 0.3 stays saved.',
      );
      // Another rate edited meanwhile stores its own value and the kept one, not the live one.
      await typeInto(page, rate('heat'), '0.03');
      assert.deepEqual([(await stored(page)).svcFee, (await stored(page)).heat], [0.3, 0.03]);
      // Unreadable: counts 0 for the bill; the 1 typed on the way is not stored, 0.25 stays.
      await typeInto(page, rate('gasSvc'), '1e');
      assert.equal((await readCard(page)).amounts[6], '$0.00');
      assert.equal((await stored(page)).gasSvc, 0.25);
      await reloadWhenStored(page);
      await openRates(page);
      const values = await page.$$eval('#rates input', (fs) =>
        Object.fromEntries(fs.map((f) => [f.dataset.k, f.value])),
      );
      assert.deepEqual([values.svcFee, values.heat, values.gasSvc], ['0.3', '0.03', '0.25']);
      assert.deepEqual(await marks(page), {});
    });
  });

  test('mended, the rate is stored again; Reset forgets what was kept', async () => {
    await withPage(async ({ page }) => {
      await openRates(page);
      await typeInto(page, rate('elec'), '0.2');
      await page.keyboard.type('x');
      assert.equal((await stored(page)).elec, 0.2);
      await page.keyboard.press('Backspace'); // starts the field afresh, at "0."
      await page.keyboard.type('25');
      assert.equal((await stored(page)).elec, 0.25);
      assert.deepEqual(await marks(page), {});
      await typeInto(page, rate('elec'), '-');
      await page.click('#resetRates');
      assert.equal(await stored(page), null);
      await typeInto(page, rate('svcFee'), '0.4');
      assert.equal((await stored(page)).elec, 0.165, 'the invoice rate, not the kept 0.2');
    });
  });
});

describe('texts that state a rate, edited rates', () => {
  const gstCaption = (page) =>
    page.locator('.totals tr').nth(1).locator('td').first().textContent();
  const notes = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('.was, .edited')]
        .filter((n) => !n.hidden)
        .map((n) => n.textContent),
    );

  test('edited rates: how many on the card, the invoice value beside each; all gone at the invoice rates', async () => {
    await withPage(async ({ page }) => {
      const texts = () =>
        page.evaluate(() => [
          document.querySelector('.summary').innerText,
          document.querySelector('.note').textContent,
        ]);
      const atStart = await texts();
      await openRates(page);
      await typeInto(page, rate('gstRate'), '0.15');
      await typeInto(page, rate('heatCap'), '100');
      assert.equal(await gstCaption(page), 'GST 15% (water is GST-free)');
      assert.match(await page.textContent('.note'), /the first 100 L per day/);
      assert.deepEqual(await notes(page), [
        'Invoice: 125',
        'Invoice: 0.1',
        "Estimated with 2 edited rates, not the invoice's.",
      ]);
      // The invoice value reaches the field as its description, not as part of its name.
      const field = page.getByRole('spinbutton', { name: 'GST rate (fraction)', exact: true });
      assert.equal(await field.getAttribute('aria-describedby'), 'rate-gstRate-was');
      await typeInto(page, rate('heatCap'), '125');
      assert.deepEqual(await notes(page), [
        'Invoice: 0.1',
        "Estimated with 1 edited rate, not the invoice's.",
      ]);
      await page.click('#resetRates');
      assert.deepEqual(await notes(page), []);
      assert.deepEqual(await texts(), atStart);
    });
  });

  test('edited rates after a restart, and on the printout in black', async () => {
    await withPage(async ({ page }) => {
      await openRates(page);
      await typeInto(page, rate('elec'), '0.2');
      await reloadWhenStored(page);
      assert.equal(
        await page.textContent('#ratesEdited'),
        "Estimated with 1 edited rate, not the invoice's.",
      );
      await typeInto(page, '#elec', '203,5');
      await page.emulateMedia({ media: 'print' });
      const printed = await page.evaluate(() =>
        ['#ratesEdited', '#elec-mark'].map((s) => {
          const e = document.querySelector(s);
          const cs = getComputedStyle(e);
          return [e.getClientRects().length > 0, cs.color, cs.borderTopColor];
        }),
      );
      assert.deepEqual(printed[0].slice(0, 2), [true, 'rgb(0, 0, 0)']);
      assert.deepEqual(printed[1], [true, 'rgb(0, 0, 0)', 'rgb(0, 0, 0)']);
    });
  });
});

// Three marks at once: a period, a usage and a reading; rates open with an edited rate.
async function threeMarks(page) {
  await page.setViewportSize({ width: 1120, height: 1300 });
  await page.focus('#startE');
  await page.keyboard.type('092526');
  await typeInto(page, '#elec', '203,5');
  await page.click('.toggle[data-m="cw"]');
  await typeInto(page, '#cw-cur', '1404');
  await openRates(page);
  await typeInto(page, rate('elec'), '18.7');
}

describe('marks: accessibility, screenshots, narrow windows', () => {
  const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
  // The colour pairs of the fixed palette that axe reports for small text (the a11y tests
  // accept the same); the marks themselves must pass.
  const FIXED = [
    ['#6b6f76', '#e3f1ed'],
    ['#ffffff', '#4fc0a8'],
    ['#b8452f', '#1c1f22'],
  ];
  for (const colorScheme of ['light', 'dark']) {
    test(`axe finds nothing new with marks showing (${colorScheme})`, async () => {
      await withPage({ context: { colorScheme } }, async ({ page }) => {
        await threeMarks(page);
        assert.equal(Object.keys(await marks(page)).length, 4);
        if (process.env.TALLIMORE_SHOTS)
          await page.screenshot({
            path: path.join(process.env.TALLIMORE_SHOTS, `18-marks-${colorScheme}.png`),
            fullPage: true,
          });
        await page.addScriptTag({ path: AXE });
        const result = await page.evaluate(() =>
          window.axe.run(document, {
            runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
          }),
        );
        const found = result.violations.flatMap((v) =>
          v.nodes
            .map((n) => ({ rule: v.id, target: n.target.join(' '), data: n.any[0]?.data ?? null }))
            .filter(
              (f) =>
                !(
                  f.rule === 'color-contrast' &&
                  FIXED.some(([fg, bg]) => f.data?.fgColor === fg && f.data?.bgColor === bg)
                ),
            ),
        );
        assert.deepEqual(found, []);
      });
    });
  }

  test('every control fits its card from 400 px down to 320 px, marks showing', async () => {
    await withPage(async ({ page }) => {
      await threeMarks(page);
      for (const width of [400, 360, 320]) {
        await page.setViewportSize({ width, height: 900 });
        const out = await page.evaluate(() => {
          const sticking = [];
          for (const e of document.querySelectorAll(
            'input, button, summary, .dcount, .mark, .was, .edited, td',
          )) {
            if (e.getClientRects().length === 0) continue;
            const card = e.closest('.card').getBoundingClientRect();
            const box = e.getBoundingClientRect();
            if (box.left < card.left - 0.5 || box.right > card.right + 0.5)
              sticking.push(
                `${e.id || e.dataset.k || e.className || e.tagName} by ${Math.round(box.right - card.right)} px`,
              );
          }
          return { scroll: document.documentElement.scrollWidth, sticking };
        });
        assert.deepEqual(out, { scroll: width, sticking: [] }, `${width} px`);
        if (width === 320 && process.env.TALLIMORE_SHOTS)
          await page.screenshot({
            path: path.join(process.env.TALLIMORE_SHOTS, '18-narrow-320.png'),
            fullPage: true,
          });
      }
    });
  });
});
