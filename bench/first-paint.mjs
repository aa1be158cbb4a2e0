// The page's first paint in Chromium with a full bill book against the same page with
// none (the same text stored under a key of no use to the page, so that both pay for the
// same storage): each round opens the page once each way, in fresh contexts, and reads the engine's
// first-contentful-paint time (from navigation start); the figure is the median of the
// rounds' ratios, which follows the machine's load better than a ratio of medians.
import { launchBrowser, openPage } from '../tests/page/browser.mjs';
import { WINDOW, median, storingBills } from './keystroke.mjs';

async function firstPaint(browser, initScript) {
  const { context, page, errors } = await openPage(browser, {
    context: { viewport: WINDOW },
    initScript,
  });
  try {
    const handle = await page.waitForFunction(
      () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
    );
    if (errors.length) throw new Error(`the page reported errors:\n${errors.join('\n')}`);
    return handle.jsonValue();
  } finally {
    await context.close();
  }
}

/** Returns { bills, ms, emptyMs, ratio } over `runs` rounds (one untimed round first). */
export async function measureFirstPaint({ runs = 15, bills = 200 } = {}) {
  const browser = await launchBrowser();
  try {
    const full = storingBills(bills);
    const none = storingBills(bills, 'bench-ballast');
    const rounds = [];
    for (let i = 0; i <= runs; i++) {
      const empty = await firstPaint(browser, none);
      const kept = await firstPaint(browser, full);
      if (i > 0) rounds.push({ empty, kept });
    }
    return {
      bills,
      ms: median(rounds.map((r) => r.kept)),
      emptyMs: median(rounds.map((r) => r.empty)),
      ratio: median(rounds.map((r) => r.kept / r.empty)),
    };
  } finally {
    await browser.close();
  }
}
