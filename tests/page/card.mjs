// Small readers and writers for the calculator page, shared by the page tests.
import assert from 'node:assert/strict';
import path from 'node:path';
import { until } from '../support/until.mjs';
import { ROOT } from './browser.mjs';

// The invoice's rate keys in the editor's order, and the nine charge amounts of the
// page as shipped.
export const RATE_KEYS = [
  'elec',
  'elecSvc',
  'water',
  'heat',
  'heatCap',
  'heatBal',
  'gasSvc',
  'cooktop',
  'svcFee',
  'gstRate',
];
export { SHIPPED_AMOUNTS } from '../support/shipped.mjs';

// The fields of the two billing periods, and the nine usage fields (usages, then each
// meter's previous and current readings).
export const DATE_FIELDS = ['startE', 'endE', 'startG', 'endG'];
export const USAGE_FIELDS = [
  'elec',
  'cw',
  'hw',
  'elec-prev',
  'elec-cur',
  'cw-prev',
  'cw-cur',
  'hw-prev',
  'hw-cur',
];

// Init scripts under which the page's storage fails: [what fails, script].
export const STORAGE_FAILURES = [
  [
    'every access to localStorage throws',
    () => {
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get() {
          throw new DOMException('denied', 'SecurityError');
        },
      });
    },
  ],
  [
    'every storage method throws',
    () => {
      for (const m of ['getItem', 'setItem', 'removeItem']) {
        Storage.prototype[m] = () => {
          throw new DOMException('full', 'QuotaExceededError');
        };
      }
    },
  ],
];

/** Sets a field's text and fires "input" then "change", as an edit by the user does. */
export function setField(page, id, value) {
  return page.evaluate(
    ([fieldId, text]) => {
      const field = document.getElementById(fieldId);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [id, value],
  );
}

/** Replaces a field's text by typing, key by key, as a user would (text the field refuses is dropped). */
export async function typeInto(page, selector, text) {
  await page.fill(selector, '');
  await page.click(selector);
  await page.keyboard.type(text);
}

/** Everything the summary card and the badges show, plus the breakdown text. */
export async function readCard(page) {
  const card = await page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const rows = [...document.querySelectorAll('#lines > tr')].map((tr) => {
      const name = tr.cells[0];
      return {
        name: name.firstChild.nodeValue,
        gstFree: name.querySelector('.gstfree')?.textContent ?? null,
        detail: name.querySelector('.sub').textContent,
        amount: tr.cells[1].textContent,
      };
    });
    return {
      daysE: text('daysEOut'),
      daysEBad: document.getElementById('daysEOut').classList.contains('bad'),
      daysG: text('daysGOut'),
      daysGBad: document.getElementById('daysGOut').classList.contains('bad'),
      rows,
      amounts: rows.map((r) => r.amount),
      details: rows.map((r) => r.detail),
      sub: text('sub'),
      gst: text('gst'),
      total: text('total'),
      total2: text('total2'),
      perday: text('perday'),
    };
  });
  // A script-level binding of the page, not a property of window: read by name.
  return { ...card, breakdown: await page.evaluate('breakdownNow()') };
}

/**
 * Checks that the breakdown text tells the bill the card shows: fifteen lines, the badges'
 * day counts, each charge line's name, amount and detail, then the subtotal, GST and total.
 */
export function assertBreakdownMatchesCard(card) {
  const lines = card.breakdown.split('\n');
  assert.equal(lines.length, 15, card.breakdown);
  const count = (badge) => /^\d+/.exec(badge)?.[0] ?? '0';
  assert.ok(lines[0].endsWith(` (${count(card.daysE)} days)`), lines[0]);
  assert.ok(lines[1].endsWith(` (${count(card.daysG)} days)`), lines[1]);
  assert.equal(lines[2], '');
  card.rows.forEach((row, i) => {
    const line = lines[3 + i];
    for (const part of [`${row.name}: ${row.amount}`, row.detail])
      assert.ok(line.includes(part), `${line} lacks ${part}`);
  });
  assert.deepEqual(
    lines.slice(12).map((line) => line.slice(line.lastIndexOf(' ') + 1)),
    [card.sub, card.gst, card.total],
  );
}

/** The whole visible text of the page with every field's text, for checks that no NaN or Infinity shows. */
export function visibleText(page) {
  return page.evaluate(() =>
    [document.body.innerText, ...[...document.querySelectorAll('input')].map((f) => f.value)].join(
      '\n',
    ),
  );
}

// The page writes its entries and rates in a task of its own after an edit: what storage
// holds is read once those writes are done.
export const WRITES_DONE = '!queued.save && !queued.rates';

export async function storedItem(page, key) {
  await page.waitForFunction(WRITES_DONE);
  return page.evaluate((k) => localStorage.getItem(k), key);
}

// Everything in the page's local storage as it stands.
const storageNow = () => JSON.stringify(Object.entries(localStorage).sort());

/**
 * Reloads the page until it starts from everything it had stored. The engine takes a page's
 * writes into its store after the page's own copy, so a reload right after an edit can start
 * from a store without them; the page writes nothing as it loads, so a later reload finds them.
 */
export async function reloadWhenStored(page) {
  // The writes the page put off to a task of their own come first.
  await page.waitForFunction(WRITES_DONE);
  const items = await page.evaluate(storageNow);
  await until('the reloaded page to start from what the page had stored', async () => {
    await page.reload();
    const found = await page.evaluate(storageNow);
    if (found !== items) throw new Error(`the page started from ${found}`);
    return true;
  });
}

export async function openSplit(page) {
  if (!(await page.$eval('details.split', (d) => d.open)))
    await page.click('details.split > summary');
}

/** Adds a person; days per period: a number of days present, or 'all'. */
export async function addPerson(page, name, { E = 'all', G = 'all' } = {}) {
  await openSplit(page);
  await page.click('#addPerson');
  const row = page.locator('.person').last();
  await row.getByLabel('Name').fill(name);
  for (const [caption, days] of [
    ['Electricity days', E],
    ['Gas days', G],
  ]) {
    if (days === 'all') continue;
    const cell = row.locator('.present', { hasText: caption });
    await cell.getByRole('checkbox', { name: 'all' }).uncheck();
    await cell.getByLabel(caption).fill(String(days));
  }
}

/** withPage options for a page that finds these items stored when it first starts. */
// A reload is never a first start: the session's own mark may not have reached the engine's
// store yet when a reload on a busy machine reads it.
export const storedAtStart = (items) => ({
  initScript: `if (performance.getEntriesByType('navigation')[0]?.type !== 'reload' && sessionStorage.getItem('stored') === null) {
    sessionStorage.setItem('stored', '1');
    for (const [k, v] of Object.entries(${JSON.stringify(items)})) localStorage.setItem(k, v);
  }`,
});

const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
const WCAG = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// The palette's own shortfalls, accepted by the page's main accessibility test as well.
const ACCEPTED = {
  light: [['#6b6f76', '#e3f1ed']],
  dark: [['#ffffff', '#4fc0a8']],
};

/** What axe-core finds on the page against WCAG 2.1 AA, beyond the palette's own pairs. */
export async function axeFindingsBeyondPalette(page, scheme) {
  await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(
    (tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } }),
    WCAG,
  );
  return result.violations
    .flatMap((v) =>
      v.nodes.map((n) => ({
        rule: v.id,
        target: n.target.join(' '),
        data: n.any[0]?.data ?? null,
      })),
    )
    .filter(
      (f) =>
        !(
          f.rule === 'color-contrast' &&
          ACCEPTED[scheme].some(([fg, bg]) => f.data?.fgColor === fg && f.data?.bgColor === bg)
        ),
    );
}
