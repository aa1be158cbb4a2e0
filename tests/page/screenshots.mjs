// Takes screenshots of the page for a person to look at (not a test):
//   node tests/page/screenshots.mjs <output folder>
// light.png and dark.png at 1120x860, narrow.png at 800 px (full page), reading.png (a meter in
// reading mode, rates open, full page) and print.png (print media, A4 width, full page).
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, openPage } from './browser.mjs';

const out = path.resolve(process.argv[2] || 'build/screenshots');
await mkdir(out, { recursive: true });
const browser = await launchBrowser();
try {
  const shots = [
    ['light', { viewport: { width: 1120, height: 860 }, colorScheme: 'light' }, null, false],
    ['dark', { viewport: { width: 1120, height: 860 }, colorScheme: 'dark' }, null, false],
    ['narrow', { viewport: { width: 800, height: 860 } }, null, true],
    [
      'reading',
      { viewport: { width: 1120, height: 860 } },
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
