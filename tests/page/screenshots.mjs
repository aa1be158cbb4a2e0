// Takes screenshots of the page for a person to look at (not a test):
//   node tests/page/screenshots.mjs <output folder>
// light.png and dark.png at 1120x860, narrow.png at 800 px (full page), reading.png (a meter in
// reading mode, rates open, full page), print.png (print media, A4 width, full page),
// marks-light.png and marks-dark.png (three doubtful entries, typed), and extras-light.png,
// extras-dark.png and extras-narrow.png (stored entries, a billed total and a split among two
// people, full page), house-light.png, house-dark.png and house-narrow.png (a share house
// of four: one moved out, one moved in and a couple, full page), and book-light.png,
// book-dark.png and book-narrow.png (Past bills with its chart and an opened bill, a meter
// replaced, full page) and book-print.png (the same printed).
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, openPage } from './browser.mjs';
import { addPerson, reloadWhenStored, typeInto } from './card.mjs';

// Three doubtful entries typed as a person types them: a decimal comma, water read off a kL
// register and a two-digit year (in the other period: over a period in doubt a daily figure
// says nothing).
async function threeMarks(page) {
  await typeInto(page, '#elec', '203,5');
  await typeInto(page, '#cw', '13.595');
  await page.focus('#startG');
  await page.keyboard.type('092426');
}

// The new parts in use: entries stored by an earlier visit (the two actions show), a billed
// total and a split between a person present all along and one who left halfway. Scrolled back
// to the top, where a full-page shot shows the sticky summary in its place.
async function extras(page) {
  await page.fill('#elec', '240');
  await reloadWhenStored(page);
  await page.fill('#billed', '120.50');
  await addPerson(page, 'Ana');
  await addPerson(page, 'Ben', { E: 16, G: 16 });
  await page.evaluate(() => window.scrollTo(0, 0));
}

// A share house of four for the split: one present all along, one moved out and one moved in
// during the periods (their dates typed as a person types them), and a couple who count as two.
async function house(page) {
  await addPerson(page, 'Ana');
  await addPerson(page, 'Ben');
  await page.locator('.person').last().getByLabel('Moved out').pressSequentially('10122026');
  await addPerson(page, 'Cleo');
  await page.locator('.person').last().getByLabel('Moved in').pressSequentially('10052026');
  await addPerson(page, 'Dev & Eli');
  await page.locator('.person').last().getByLabel('Counts as').selectOption('2');
  await page.evaluate(() => window.scrollTo(0, 0));
}

// The bill book in use: four quarters kept (the second with its billed total), a fifth on
// screen, Past bills open with one bill opened, a meter replaced in the last quarter.
async function book(page) {
  const quarters = [
    ['2025-10-01', '2026-01-01', '520', '9100', ''],
    ['2026-01-01', '2026-04-01', '610', '9800', '251.40'],
    ['2026-04-01', '2026-07-01', '480', '8700', ''],
    ['2026-07-01', '2026-10-01', '700', '10300', ''],
  ];
  for (const [start, end, kwh, cw, billed] of quarters) {
    for (const [id, value] of [
      ['startE', start],
      ['endE', end],
      ['startG', start],
      ['endG', end],
      ['elec', kwh],
      ['cw', cw],
      ['billed', billed],
    ])
      await page.fill('#' + id, value);
    await page.click('#keepBill');
  }
  for (const [id, value] of [
    ['startE', '2026-10-01'],
    ['endE', '2027-01-01'],
    ['startG', '2026-10-01'],
    ['endG', '2027-01-01'],
    ['cw', '9500'],
    ['billed', ''],
  ])
    await page.fill('#' + id, value);
  await page.click('.toggle[data-m="elec"]');
  await page.click('.swap[data-r="elec"]');
  await page.fill('#elec-last', '87500');
  await page.fill('#elec-first', '0');
  await page.fill('#elec-cur', '160');
  await page.click('#book > summary');
  await page.locator('#bills .kshow').nth(2).click();
  await page.evaluate(() => window.scrollTo(0, 0));
}

const WINDOW = { width: 1120, height: 860 };
const out = path.resolve(process.argv[2] || 'build/screenshots');
await mkdir(out, { recursive: true });
const browser = await launchBrowser();
try {
  const shots = [
    ['light', { viewport: WINDOW, colorScheme: 'light' }, null, false],
    ['dark', { viewport: WINDOW, colorScheme: 'dark' }, null, false],
    ['narrow', { viewport: { width: 800, height: 860 } }, null, true],
    [
      'reading',
      { viewport: WINDOW },
      async (page) => {
        await page.click('.toggle[data-m="elec"]');
        await page.click('details > summary');
        await page.fill('#endG', '2026-09-01');
      },
      true,
    ],
    [
      'print',
      { viewport: { width: 794, height: 1123 } },
      async (page) => {
        await page.click('.toggle[data-m="cw"]');
        await page.emulateMedia({ media: 'print' });
      },
      true,
    ],
    ['marks-light', { viewport: WINDOW, colorScheme: 'light' }, threeMarks, false],
    ['marks-dark', { viewport: WINDOW, colorScheme: 'dark' }, threeMarks, false],
    ['extras-light', { viewport: WINDOW, colorScheme: 'light' }, extras, true],
    ['extras-dark', { viewport: WINDOW, colorScheme: 'dark' }, extras, true],
    ['extras-narrow', { viewport: { width: 360, height: 860 } }, extras, true],
    ['house-light', { viewport: WINDOW, colorScheme: 'light' }, house, true],
    ['house-dark', { viewport: WINDOW, colorScheme: 'dark' }, house, true],
    ['house-narrow', { viewport: { width: 360, height: 860 } }, house, true],
    ['book-light', { viewport: WINDOW, colorScheme: 'light' }, book, true],
    ['book-dark', { viewport: WINDOW, colorScheme: 'dark' }, book, true],
    ['book-narrow', { viewport: { width: 360, height: 860 } }, book, true],
    [
      'book-print',
      { viewport: { width: 794, height: 1123 } },
      async (page) => {
        await book(page);
        await page.emulateMedia({ media: 'print' });
      },
      true,
    ],
  ];
  for (const [name, contextOptions, prepare, fullPage] of shots) {
    const { context, page } = await openPage(browser, { context: contextOptions });
    if (prepare) await prepare(page);
    const file = path.join(out, `${name}.png`);
    await page.screenshot({ path: file, fullPage });
    console.log(file);
    await context.close();
  }
} finally {
  await browser.close();
}
