// Keystroke to redrawn summary, in Chromium.
//
// Cost: one "input" event on a field, as a keystroke makes it (the value changes, the
// event bubbles), followed by a forced style and layout (reading the summary card's
// offsetHeight). Chromium coarsens performance.now() to 0.1 ms on a page that is not
// cross-origin isolated, so single events cannot be timed: each batch times `events`
// of them back to back and gives the mean; the figure is the median over the batches.
// Between batches the page renders a frame, as it would between real keystrokes.
//
// Floor: the same page, in the same tab and state, run as a floor variant: a capture
// listener on window stops each "input" event before any of the page's handlers sees it
// and only writes the texts that the page showed for that field's value, computed
// beforehand by the page itself (badges, the nine lines, the sums, the per-day line, the
// split's shares), each into its existing text node and only where it differs, the days of
// the people whose day fields follow the dates, and the card's per-day comparison lines
// when kept bills give it some. That is what the engine
// needs to show a new bill with no computation at all; each field's figure is given as a
// ratio to this text-write floor on the same field, in batches side by side. A blank page
// would be a lower but dishonest floor: it has no document to lay out.
//
// No-op field: one extra number field whose own listener stops the event, so that it
// reaches no listener of the page: the cost of any edit of this document (setting a
// value, dispatching the event, the layout it dirties) before anything is drawn.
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
// the next frame. The "change" events that the keystrokes fire besides are counted too:
// where a keystroke fires both, the page's handlers run twice for it.
import { launchBrowser, openPage } from '../tests/page/browser.mjs';

export const WINDOW = { width: 1120, height: 860 };
// The people of the split that every field is typed beside.
export const PEOPLE = 12;

// A household's bill book: `count` quarters kept, back to back, usage varying, stored as the
// page stores them; and the init script that puts them into storage before the page starts.
export function keptBills(count) {
  const day = (ms) => new Date(ms).toISOString().slice(0, 10);
  return Array.from({ length: count }, (_, i) => {
    const start = Date.UTC(1970, 0, 1) + i * 91 * 86400000;
    const [from, to] = [day(start), day(start + 91 * 86400000)];
    const fields = { startE: from, endE: to, startG: from, endG: to };
    Object.assign(fields, { elec: String(400 + (i % 7) * 40), cw: String(9000 + (i % 5) * 300) });
    return { entries: { fields, reading: {}, people: [] }, rates: {}, billed: '' };
  });
}

// Under another key (`as`), the page finds no bill but storage holds as much.
export const storingBills = (count, as = 'ostrelle-bills') =>
  `localStorage.setItem('${as}', ${JSON.stringify(JSON.stringify(keptBills(count)))});`;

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
    // Near the invoice's 0.165 but never at it: there the rate's "was" note would go and come
    // back, which is the editor's layout, not the bill's.
    values: Array.from({ length: 10 }, (_, i) => (0.17 + i / 1000).toFixed(3)),
    keys: ['1', 'Backspace'],
  },
  {
    key: 'splitName',
    label: `split name, ${PEOPLE} people`,
    detail: "the first person's name",
    selector: '#people .person .name-field',
    values: Array.from({ length: 10 }, (_, i) => `Person 1${'abcdefghij'[i]}`),
    keys: ['a', 'Backspace'],
  },
  {
    key: 'splitDays',
    label: `split days, ${PEOPLE} people`,
    detail: "the first person's electricity days",
    selector: '#people .person input[type="number"]',
    values: Array.from({ length: 10 }, (_, i) => String(10 + i)),
    keys: ['ArrowUp', 'ArrowDown'],
  },
];

export const NOOP = {
  key: 'noop',
  label: 'no-op field',
  selector: '#benchPlain',
  values: Array.from({ length: 50 }, (_, i) => String(200 + i)),
};

// Adds the no-op field beside the usage fields, opens the rates and the split (a user
// typing there has them open, so their fields take part in layout) and adds `people` to
// the split, the first present on 10 of the electricity period's days, so that its days
// field takes part.
function prepare(people) {
  const plain = document.createElement('input');
  plain.type = 'number';
  plain.id = 'benchPlain';
  plain.addEventListener('input', (event) => event.stopImmediatePropagation());
  document.getElementById('m-hw').after(plain);
  for (const details of document.querySelectorAll('details.card')) details.open = true;
  const type = (field, value) => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  for (let i = 0; i < people; i++) document.getElementById('addPerson').click();
  document.querySelectorAll('#people .name-field').forEach((f, i) => type(f, `Person ${i + 1}`));
  const first = document.querySelector('#people .person');
  first.querySelector('input[type="checkbox"]').click();
  type(first.querySelector('input[type="number"]'), '10');
  return {
    rateFields: document.querySelectorAll('#rates input').length,
    shares: document.querySelectorAll('#shareLines tr').length,
  };
}

// Runs in the page: records, by the page's own handlers, the texts it shows for every
// value of every field, then installs the floor variant's listener, off until a batch
// turns it on (window.__benchFloor.on).
function installFloor(fields) {
  const $ = (id) => document.getElementById(id);
  const rows = [...$('lines').rows];
  const targets = [
    $('daysEOut'),
    $('daysGOut'),
    // A line's name, its detail's two parts and its amount.
    ...rows.flatMap((tr) => {
      const detail = tr.cells[0].lastChild;
      return [tr.cells[0].firstChild, detail.firstChild, detail.lastChild, tr.cells[1]];
    }),
    ...['sub', 'gst', 'total', 'total2', 'perday'].map($),
  ];
  // The shares' names, days present and amounts, found again whenever the page has
  // replaced their rows.
  let shares = [];
  const shareTargets = () => {
    if (shares.length === 0 || !shares[0].isConnected)
      shares = [...$('shareLines').rows].flatMap((tr) => [
        tr.cells[0].firstChild,
        tr.cells[0].lastChild,
        tr.cells[1],
      ]);
    return shares;
  };
  // The people's day fields: those that follow the dates show new days when a date
  // changes.
  const dayFields = [...document.querySelectorAll('#people input[type="number"]')];
  // With kept bills the card also compares the cost per day, a line each.
  const compare = $('compareOut');
  const compareLines = () => [...compare.children].map((line) => line.textContent);
  const texts = new Map();
  for (const f of fields) {
    const field = document.querySelector(f.selector);
    const byValue = new Map();
    // Recorded with every other field at its first value, and the field put back to its
    // own afterwards: each batch starts and ends there, so the texts recorded are the
    // ones the page shows while the batch runs.
    const start = field.value;
    for (const value of [...f.values, start]) {
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      byValue.set(value, {
        texts: [...targets, ...shareTargets()].map((node) => node.textContent),
        days: dayFields.map((day) => day.value),
        compared: compareLines(),
      });
    }
    texts.set(field, byValue);
  }
  const write = (node, text) => {
    const own = node.nodeType === Node.TEXT_NODE ? node : node.firstChild;
    if (own !== null && own.nodeType === Node.TEXT_NODE && own === node.lastChild) {
      if (own.data !== text) own.data = text;
    } else if (node.textContent !== text) {
      node.textContent = text;
    }
  };
  const floor = { on: false };
  window.__benchFloor = floor;
  window.addEventListener(
    'input',
    (event) => {
      if (!floor.on) return;
      event.stopImmediatePropagation();
      const shown = texts.get(event.target).get(event.target.value);
      for (let i = 0; i < targets.length; i++) write(targets[i], shown.texts[i]);
      const shareNodes = shareTargets();
      for (let i = 0; i < shareNodes.length; i++)
        write(shareNodes[i], shown.texts[targets.length + i]);
      dayFields.forEach((day, i) => {
        if (day.value !== shown.days[i]) day.value = shown.days[i];
      });
      if (compare.children.length !== shown.compared.length) {
        compare.replaceChildren(...shown.compared.map(() => document.createElement('div')));
      }
      shown.compared.forEach((line, i) => write(compare.children[i], line));
    },
    true,
  );
}

// Runs in the page: per round, one timed batch of each field (a field with a floor also
// one batch of its floor variant beside it, before or after it by turns), in an order
// that rotates from round to round, each followed by one frame.
async function timeBatches({ fields, events, batches }) {
  const summary = document.querySelector('.summary');
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const result = {};
  for (const f of fields) {
    result[f.key] = [];
    if (f.floor) result[`${f.key}Floor`] = [];
  }
  for (let b = 0; b < batches; b++) {
    const round = fields
      .map((_, i) => fields[(i + b) % fields.length])
      .flatMap((f) =>
        f.floor
          ? b % 2
            ? [
                [f, true],
                [f, false],
              ]
            : [
                [f, false],
                [f, true],
              ]
          : [[f, false]],
      );
    for (const [f, floor] of round) {
      const field = document.querySelector(f.selector);
      const { values } = f;
      const start = field.value;
      const offset = start === values[0] ? 1 : 0;
      window.__benchFloor.on = floor;
      const t0 = performance.now();
      for (let i = 0; i < events; i++) {
        field.value = values[(i + offset) % values.length];
        field.dispatchEvent(new Event('input', { bubbles: true }));
        void summary.offsetHeight;
      }
      result[floor ? `${f.key}Floor` : f.key].push((performance.now() - t0) / events);
      // Back to where it started, the same way: the page and its floor then agree on
      // what is shown when the other takes over.
      field.value = start;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      window.__benchFloor.on = false;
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
  const gaps = stamps
    .slice(1)
    .map((t, i) => t - stamps[i])
    .sort((a, b) => a - b);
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
 * Measures the fields, each beside its text-write floor, and the no-op field.
 * Options: events per batch, batches, presses per field for the next-frame check, url
 * (the page's file by default; another copy of the page can be measured the same way) and
 * bills (how many kept bills the page finds stored, none by default).
 * Returns { fields: [{key, label, detail, ms, floorMs, ratio, frames: {events, changed,
 * next, interval, changes}}], noop: {label, ms}, interval, events, batches }.
 */
export async function measureKeystrokes({
  events = 200,
  batches = 30,
  presses = 60,
  url,
  bills = 0,
} = {}) {
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser, {
      url,
      context: { viewport: WINDOW },
      initScript: bills > 0 ? storingBills(bills) : undefined,
    });
    // The page reads its kept bills in the task after its first frame.
    if (bills > 0) await page.waitForFunction('stored.bills !== null', null, { timeout: 60000 });
    if (bills > 0 && (await page.evaluate('stored.bills.length')) !== bills)
      throw new Error(`the page did not find the ${bills} kept bills`);
    const { rateFields, shares } = await page.evaluate(prepare, PEOPLE);
    if (rateFields === 0) throw new Error('the rate editor has no fields');
    if (shares !== PEOPLE) throw new Error(`the split shows ${shares} shares of ${PEOPLE} people`);

    const plain = ({ key, selector, values }) => ({ key, selector, values });
    await page.evaluate(installFloor, FIELDS.map(plain));
    // One short untimed round first, so that every path is compiled.
    const order = [...FIELDS.map((f) => ({ ...plain(f), floor: true })), plain(NOOP)];
    await page.evaluate(timeBatches, { fields: order, events: 50, batches: 2 });
    const times = await page.evaluate(timeBatches, { fields: order, events, batches });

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
      const floorTimes = times[`${f.key}Floor`];
      // Each batch of a field ran right beside a batch of its floor: the median of those
      // pairs' ratios follows the machine's changing load better than a ratio of medians.
      const ratio = median(times[f.key].map((t, b) => t / floorTimes[b]));
      fields.push({
        key: f.key,
        label: f.label,
        detail: f.detail,
        ms: median(times[f.key]),
        floorMs: median(floorTimes),
        ratio,
        frames,
      });
    }
    if (errors.length) throw new Error(`the page reported errors:\n${errors.join('\n')}`);
    return {
      fields,
      noop: { label: NOOP.label, ms: median(times.noop) },
      interval,
      events,
      batches,
    };
  } finally {
    await browser.close();
  }
}
