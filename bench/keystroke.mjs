// Keystroke to redrawn summary, in Chromium.
//
// Cost: one "input" event on a field, as a keystroke makes it (the value changes, the
// event bubbles), followed by a forced style and layout (reading the summary card's
// offsetHeight). Chromium coarsens performance.now() to 0.1 ms on a page that is not
// cross-origin isolated, so single events cannot be timed: each batch times `events`
// of them back to back and gives the mean; the figure is the median over the batches.
// Between batches the page renders a frame, as it would between real keystrokes.
//
// Floor: the same page, in the same tab and state, with one extra number field whose
// "input" handler does nothing. Setting its value, dispatching the event (which still
// bubbles to the page's document listener, as every real keystroke does) and forcing the
// layout it dirties is what any edit of this document costs before the page's own work;
// the page's figure over the floor is the price of its work. A blank page would be a
// lower but dishonest floor: it has no document to lay out.
//
// Next frame: real keystrokes (Playwright's keyboard, i.e. trusted input through the
// renderer), a few frames apart, into each field. A capture listener on window notes the
// event's time stamp and the summary's text before the page's handlers run, a document
// listener (registered after the page's own) notes the text after them, and a
// requestAnimationFrame callback requested there checks the first frame after the
// event: the summary must already show the new text, and that frame's callbacks must run
// within one and a half frame intervals of the event (a frame of its own comes at most
// one interval after any moment; the half absorbs scheduling on a busy machine, and a
// handler that overruns the frame does not fit). A keystroke passing both is painted in
// the next frame. The
// "change" events that the keystrokes fire besides are counted too: where a keystroke
// fires both, the page's handlers run twice for it.
import { launchBrowser, openPage } from '../tests/page/browser.mjs';

export const WINDOW = { width: 1120, height: 860 };

// The fields typed into: how to find each, the values a batch cycles through (each
// differs from the one before, so every event changes the summary), and the keys that
// the next-frame check presses, alternately.
export const FIELDS = [
  {
    key: 'usage',
    label: 'usage field',
    detail: 'electricity kWh',
    selector: '#elec',
    values: Array.from({ length: 50 }, (_, i) => String(200 + i)),
    keys: ['1', 'Backspace'],
  },
  {
    key: 'date',
    label: 'date field',
    detail: 'end of the electricity period',
    selector: '#endE',
    values: Array.from({ length: 10 }, (_, i) => `2026-10-${String(19 + i)}`),
    keys: ['ArrowUp', 'ArrowDown'],
  },
  {
    key: 'rate',
    label: 'rate field',
    detail: 'electricity $/kWh',
    selector: '#rates input[data-k="elec"]',
    values: Array.from({ length: 10 }, (_, i) => (0.16 + i / 1000).toFixed(3)),
    keys: ['1', 'Backspace'],
  },
];

export const FLOOR = {
  key: 'floor',
  label: 'floor: no-op handler on a plain field',
  selector: '#benchPlain',
  values: Array.from({ length: 50 }, (_, i) => String(200 + i)),
};

// Adds the plain field beside the usage fields and opens the rates section (a user
// typing a rate has it open, so its fields take part in layout).
function prepare() {
  const plain = document.createElement('input');
  plain.type = 'number';
  plain.id = 'benchPlain';
  plain.addEventListener('input', () => {});
  document.getElementById('m-hw').after(plain);
  document.querySelector('details.card').open = true;
  return document.querySelectorAll('#rates input').length;
}

// Runs in the page: per round, one timed batch of each field, in an order that rotates
// from round to round, each followed by one frame.
async function timeBatches({ fields, events, batches }) {
  const summary = document.querySelector('.summary');
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const result = Object.fromEntries(fields.map((f) => [f.key, []]));
  for (let b = 0; b < batches; b++) {
    for (const f of fields.map((_, i) => fields[(i + b) % fields.length])) {
      const field = document.querySelector(f.selector);
      const { values } = f;
      let offset = field.value === values[0] ? 1 : 0;
      const t0 = performance.now();
      for (let i = 0; i < events; i++) {
        field.value = values[(i + offset) % values.length];
        field.dispatchEvent(new Event('input', { bubbles: true }));
        void summary.offsetHeight;
      }
      result[f.key].push((performance.now() - t0) / events);
      offset = 0;
      await nextFrame();
    }
  }
  return result;
}

// Runs in the page: starts counting frames and watching input events.
function installWatch() {
  const summary = document.querySelector('.summary');
  const watch = { stamps: [], records: [], before: null, changes: 0 };
  window.__benchWatch = watch;
  const tick = (ts) => {
    watch.stamps.push(ts);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  window.addEventListener(
    'input',
    (event) => {
      watch.at = event.timeStamp;
      watch.before = summary.textContent;
    },
    true,
  );
  document.addEventListener('change', () => watch.changes++);
  document.addEventListener('input', () => {
    const rec = { at: watch.at, before: watch.before, after: summary.textContent };
    watch.records.push(rec);
    // The callback's own clock, not its argument: when the main thread was busy,
    // Chromium hands the callback the time of the frame it was due in, not its own.
    requestAnimationFrame(() => {
      rec.frame = performance.now();
      rec.shown = summary.textContent;
    });
  });
}

// Runs in the page: the verdict on every keystroke so far, and the frame interval.
function readWatch() {
  const { stamps, records, changes } = window.__benchWatch;
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
  const interval = gaps.length ? gaps[Math.floor(gaps.length / 2)] : 1000 / 60;
  let next = 0;
  let changed = 0;
  for (const r of records) {
    if (r.after !== r.before) changed++;
    const late = r.frame === undefined || r.frame - r.at > 1.5 * interval;
    if (!late && r.shown === r.after && r.after !== r.before) next++;
  }
  window.__benchWatch.records = [];
  window.__benchWatch.changes = 0;
  return { events: records.length, changed, next, interval, changes };
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/**
 * Measures the three fields and the floor. Options: events per batch, batches, presses
 * per field for the next-frame check, and url (the page's file by default; a candidate
 * copy of the page can be measured the same way). Returns { fields: [{key, label, ms,
 * ratio, frames: {events, changed, next}}], floor: {label, ms}, interval }.
 */
export async function measureKeystrokes({ events = 200, batches = 30, presses = 60, url } = {}) {
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser, { url, context: { viewport: WINDOW } });
    const rateFields = await page.evaluate(prepare);
    if (rateFields === 0) throw new Error('the rate editor has no fields');

    // One short untimed round first, so that every path is compiled.
    const order = [...FIELDS, FLOOR].map(({ key, selector, values }) => ({ key, selector, values }));
    await page.evaluate(timeBatches, { fields: order, events: 50, batches: 2 });
    const times = await page.evaluate(timeBatches, { fields: order, events, batches });
    const floorMs = median(times.floor);

    await page.evaluate(installWatch);
    const fields = [];
    let interval = 0;
    for (const f of FIELDS) {
      await page.focus(f.selector);
      for (let i = 0; i < presses; i++) {
        await page.keyboard.press(f.keys[i % f.keys.length]);
        await page.waitForTimeout(40);
      }
      await page.waitForTimeout(60);
      const frames = await page.evaluate(readWatch);
      interval = Math.max(interval, frames.interval);
      const ms = median(times[f.key]);
      // Each batch of a field ran right beside a batch of the floor: the median of those
      // pairs' ratios follows the machine's changing load better than a ratio of medians.
      const ratio = median(times[f.key].map((t, b) => t / times.floor[b]));
      fields.push({ key: f.key, label: f.label, detail: f.detail, ms, ratio, frames });
    }
    if (errors.length) throw new Error(`the page reported errors:\n${errors.join('\n')}`);
    return { fields, floor: { label: FLOOR.label, ms: floorMs }, interval, events, batches };
  } finally {
    await browser.close();
  }
}
