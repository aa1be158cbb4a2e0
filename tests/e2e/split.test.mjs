// The split in the real program (WebKitGTK): a person's move-out date, empty as a new
// person's is, clicked and typed as a person types it, the day fields following it and the
// share saying so.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

// A person added through the page's own button, or their move-out date emptied again;
// gives the point (within the page) of the date's first digit, where a click starts
// typing the month.
const emptyMoveOut =
  "document.querySelector('details.split').open = true; " +
  "if (!document.querySelector('.person')) document.getElementById('addPerson').click(); " +
  "const f = document.querySelectorAll('.person input[type=date]')[1]; f.value = ''; " +
  "f.dispatchEvent(new Event('input', { bubbles: true })); document.activeElement.blur(); " +
  "f.scrollIntoView({ block: 'center' }); const b = f.getBoundingClientRect(); " +
  'const s = getComputedStyle(f); ' +
  'return [b.left + f.clientLeft + parseFloat(s.paddingLeft) + 4, b.top + b.height / 2]';

const moveOutFocused =
  "return document.activeElement === document.querySelectorAll('.person input[type=date]')[1]";

const shown =
  "const row = document.querySelector('.person'); " +
  "return [row.querySelectorAll('input[type=date]')[1].value, " +
  "...[...row.querySelectorAll('input[type=number]')].map((f) => f.value), " +
  "document.querySelector('#shareLines .sub').textContent]";

// Month first, as under the C locale: [what, keys (text, or { key } for a named key)].
const TYPINGS = [
  ['eight digits in a row', ['10122026']],
  ['separated by slashes', ['10/12/2026']],
  ['part by part with Tab', ['10', { key: 'Tab' }, '12', { key: 'Tab' }, '2026']],
];

describe('the split in the Linux program', () => {
  const shared = e2e.sharedScreenAndHome();

  it('a move-out date typed into the empty field: the days follow', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      for (const [what, keys] of TYPINGS) {
        const [x, y] = await app.evaluate(emptyMoveOut);
        const g = await e2e.geometry(home.env, id);
        const at = [Math.round(g.x + x), Math.round(g.y + y)];
        await e2e.until(
          `${what}: the move-out date focused by a click`,
          async () => {
            await e2e.tool('xdotool', ['mousemove', ...at.map(String), 'click', '1'], home.env);
            return app.evaluate(moveOutFocused);
          },
          e2e.WAIT_MS,
          250,
        );
        for (const step of keys) {
          if (typeof step === 'string')
            await e2e.tool('xdotool', ['type', '--delay', '40', step], home.env);
          else await e2e.tool('xdotool', ['key', step.key], home.env);
        }
        const want = ['2026-10-12', '17', '18', 'electricity 17 days, gas 18 days'];
        let seen;
        await e2e
          .until(
            `${what}: the move-out date and the days that follow it`,
            async () => JSON.stringify((seen = await app.evaluate(shown))) === JSON.stringify(want),
            e2e.WAIT_MS,
          )
          .catch(() =>
            assert.fail(`${what}: awaited ${JSON.stringify(want)}, saw ${JSON.stringify(seen)}`),
          );
      }
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });
});
