// Dates typed into the real program (WebKitGTK) as a person types them: a click on a part
// of a date field, then digits with or without separators, or all eight in a row. The
// engine's calendar must not take the keys, and the field must move on from a part once
// its digits are in, as Chromium's does. Under an Australian locale, or with LANGUAGE
// naming one, the fields read day first.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

const FIELD = '#endE';
const START = '2026-01-01';

const valueOf = `return document.querySelector('${FIELD}').value`;

// Screen point of the `index`-th character of the field's text (one character each in
// its fixed-width font), so that a click lands on a chosen part.
async function charPoint(app, env, id, index) {
  const [x, y] = await app.evaluate(
    `const f = document.querySelector('${FIELD}'); f.scrollIntoView({block: 'center'}); ` +
      'const s = getComputedStyle(f); const c = document.createElement("canvas").getContext("2d"); ' +
      'c.font = `${s.fontWeight} ${s.fontSize} ${s.fontFamily}`; const b = f.getBoundingClientRect(); ' +
      `return [b.left + f.clientLeft + parseFloat(s.paddingLeft) + c.measureText('0').width * ${index + 0.5}, ` +
      'b.top + b.height / 2];',
  );
  const g = await e2e.geometry(env, id);
  return [Math.round(g.x + x), Math.round(g.y + y)];
}

// Puts START in the field, clicks the `index`-th character until the field has the
// focus, then types `keys` (text, or { key } for a named key) as a person would.
async function clickAndType(app, env, id, index, keys) {
  await app.evaluate(
    `document.querySelector('${FIELD}').value = '${START}'; document.activeElement.blur(); return 0`,
  );
  const focused = `return document.activeElement === document.querySelector('${FIELD}')`;
  const at = await charPoint(app, env, id, index);
  await e2e.until(
    `${FIELD} focused by a click`,
    async () => {
      // Not e2e.click: its synced move waits for a motion that never comes when the
      // pointer is already there, as it is for the next case on the same part.
      await e2e.tool('xdotool', ['mousemove', ...at.map(String), 'click', '1'], env);
      return app.evaluate(focused);
    },
    e2e.WAIT_MS,
    250,
  );
  for (const step of keys) {
    if (typeof step === 'string') await e2e.tool('xdotool', ['type', '--delay', '40', step], env);
    else await e2e.tool('xdotool', ['key', step.key], env);
  }
}

async function untilValue(app, expected, what) {
  let seen;
  await e2e
    .until(
      `${what}: ${FIELD} to read ${expected}`,
      async () => (seen = await app.evaluate(valueOf)) === expected,
      e2e.WAIT_MS,
    )
    .catch(() =>
      assert.fail(`${what}: awaited ${FIELD} = ${expected}, saw ${JSON.stringify(seen)}`),
    );
}

// Month first, as under the C locale: [what, character clicked, keys, value].
const MONTH_FIRST = [
  ['separated by slashes', 0, ['10/28/2026'], '2026-10-28'],
  ['separated by dashes', 0, ['10-28-2026'], '2026-10-28'],
  ['eight digits in a row', 0, ['10282026'], '2026-10-28'],
  ['one-digit month and day', 0, ['1/5/2026'], '2026-01-05'],
  ['a month that cannot take a second digit', 0, ['3152026'], '2026-03-15'],
  ['part by part with Tab', 0, ['10', { key: 'Tab' }, '28', { key: 'Tab' }, '2026'], '2026-10-28'],
  ['a click on the day, then day and year', 3, ['282026'], '2026-01-28'],
];

describe('dates typed after a click in the Linux program', () => {
  const shared = e2e.sharedScreenAndHome();

  it('land as typed, month first under the C locale', async () => {
    const { home } = shared;
    await e2e.withProgram(home, async (app, id) => {
      for (const [what, index, keys, expected] of MONTH_FIRST) {
        await clickAndType(app, home.env, id, index, keys);
        await untilValue(app, expected, what);
      }
      await e2e.closeWindow(home.env, id);
      assert.equal((await app.exit()).code, 0);
    });
  });

  // Where the locale has not been generated, the engine still has its languages from the
  // environment (here LANGUAGE, which the C library ignores under the C locale).
  it('read day first with LANGUAGE=en_AU under the C locale', async () => {
    const home = e2e.tempHome(shared.display.display, { name: 'language' });
    try {
      home.env.LANGUAGE = 'en_AU';
      await e2e.withProgram(home, async (app, id) => {
        assert.equal(await app.evaluate('return navigator.language'), 'en-AU');
        await clickAndType(app, home.env, id, 0, ['28102026']);
        await untilValue(app, '2026-10-28', 'eight digits in a row');
        await e2e.closeWindow(home.env, id);
        assert.equal((await app.exit()).code, 0);
      });
    } finally {
      await home.remove();
    }
  });

  // The locale is built into the test's own folder: nothing on the machine changes.
  const source = '/usr/share/i18n/locales/en_AU';
  it(
    'read day first under en_AU.UTF-8',
    {
      skip: !existsSync(source) && 'the en_AU locale source (Debian package "locales") is missing',
    },
    async () => {
      const home = e2e.tempHome(shared.display.display, { name: 'au' });
      try {
        const locales = join(home.root, 'locales');
        mkdirSync(locales);
        execFileSync('localedef', ['-i', 'en_AU', '-f', 'UTF-8', join(locales, 'en_AU.UTF-8')]);
        Object.assign(home.env, { LANG: 'en_AU.UTF-8', LOCPATH: locales });
        await e2e.withProgram(home, async (app, id) => {
          assert.equal(await app.evaluate('return navigator.language'), 'en-AU');
          for (const [what, keys] of [
            ['separated by slashes', ['28/10/2026']],
            ['eight digits in a row', ['28102026']],
          ]) {
            await clickAndType(app, home.env, id, 0, keys);
            await untilValue(app, '2026-10-28', what);
          }
          await e2e.closeWindow(home.env, id);
          assert.equal((await app.exit()).code, 0);
        });
      } finally {
        await home.remove();
      }
    },
  );
});
