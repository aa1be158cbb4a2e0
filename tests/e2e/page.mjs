// The page in the program's window, as the end-to-end tests reach it: through the probe
// build's script channel and the X pointer and keyboard.
import { click, geometry, replaceText } from '../support/x.mjs';
import { until } from '../support/until.mjs';

export const ELEC = '#rates input[data-k="elec"]';
export const electricityRate = `return document.querySelector('${ELEC}').value`;
// The rates as the page has stored them (a JSON text, or null).
export const storedRates = "return localStorage.getItem('ostrelle-rates')";
// How many bills the page has kept in storage.
export const storedCount =
  "return JSON.parse(localStorage.getItem('ostrelle-bills') ?? '[]').length";

// A script that types a quarter's dates (electricity and gas alike) and its electricity
// usage into the fields, as input events.
export const quarter = (startE, endE, kwh) =>
  "const set = (id, v) => { const f = document.getElementById(id); f.value = v; f.dispatchEvent(new Event('input', { bubbles: true })); }; " +
  `set('startE', '${startE}'); set('endE', '${endE}'); set('startG', '${startE}'); set('endG', '${endE}'); ` +
  `set('elec', '${kwh}'); return true`;

// The same fingerprint as the probe's "page" line (FNV-1a, 64 bits, hex).
export function fingerprint(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

// Screen coordinates of the centre of the element that `selector` finds, after
// scrolling it into view.
export async function centreOf(app, env, windowId, selector) {
  // Once the element has a box: a click sent just before (on a section's summary, say) may
  // not have reached the page yet on a busy machine.
  const r = await untilAnswer(
    app,
    `${selector} shown`,
    `const e = document.querySelector(${JSON.stringify(selector)}); e.scrollIntoView({block: 'center'}); ` +
      `const b = e.getBoundingClientRect(); ` +
      `return b.width > 0 && b.height > 0 ? [b.left + b.width / 2, b.top + b.height / 2] : null;`,
    (centre) => centre !== null,
  );
  const g = await geometry(env, windowId);
  return [Math.round(g.x + r[0]), Math.round(g.y + r[1])];
}

// Clicks the centre of the element that `selector` finds, as the user would.
export async function clickOn(app, env, windowId, selector) {
  await click(env, await centreOf(app, env, windowId, selector));
}

// Waits until the page's script `read` (a function body) gives an answer that `ok`
// accepts, and resolves to that answer. `ok` may throw instead of returning false (an
// assertion): its message then says how the last answer differed.
export async function untilAnswer(app, what, read, ok) {
  let answer;
  await until(what, async () => {
    answer = await app.evaluate(read);
    if (!ok(answer)) throw new Error(`the page answered ${JSON.stringify(answer)}`);
    return true;
  });
  return answer;
}

// Waits until the page's script `read` (a function body) returns `value`.
export function untilPage(app, what, read, value) {
  return untilAnswer(app, what, read, (answer) => answer === value);
}

// The page stores an edited rate in a task of its own after the edit: what storage holds is
// read once that write is done.
export const untilRatesWritten = (app) =>
  untilPage(app, 'the rates written', 'return !queued.rates', true);

// Opens the rates section and types `value` into the electricity rate, as a user would.
export async function typeElectricityRate(app, env, id, value) {
  await click(env, await centreOf(app, env, id, 'details.card > summary'));
  await click(env, await centreOf(app, env, id, ELEC));
  await replaceText(env, value);
  await untilPage(app, `the typed rate ${value} in the field`, electricityRate, value);
}
