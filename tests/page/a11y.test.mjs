// Accessibility (axe-core, names, states, focus, keyboard order, announcements) and printing.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { pageSuite, ROOT } from './browser.mjs';
import { RATE_KEYS, setField } from './card.mjs';

const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
const WCAG = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// Colour pairs fixed by the page's palette that fall short of 4.5:1 for small text. Each is
// reported by axe and accepted here; any other finding fails.
const FIXED_PAIRS = {
  light: [{ fg: '#6b6f76', bg: '#e3f1ed' }], // muted captions on the soft accent of the total block
  dark: [
    { fg: '#ffffff', bg: '#4fc0a8' }, // white text on the accent of the primary button
    { fg: '#b8452f', bg: '#1c1f22', when: '#daysEOut' }, // the warning badge on the dark card
  ],
};

const { withPage } = pageSuite();

async function axeFindings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(
    (tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } }),
    WCAG,
  );
  return result.violations.flatMap((v) =>
    v.nodes.map((n) => ({ rule: v.id, target: n.target.join(' '), data: n.any[0]?.data ?? null })),
  );
}

function unexpected(findings, scheme) {
  return findings.filter(
    (f) =>
      !(
        f.rule === 'color-contrast' &&
        FIXED_PAIRS[scheme].some((p) => p.fg === f.data?.fgColor && p.bg === f.data?.bgColor)
      ),
  );
}

describe('axe-core, WCAG 2.1 A and AA', () => {
  const STATES = [
    ['light scheme', 'light', async () => {}],
    ['dark scheme', 'dark', async () => {}],
    [
      'a meter in reading mode, rates open',
      'light',
      async (page) => {
        await page.click('.toggle[data-m="hw"]');
        await page.click('details > summary');
        await setField(page, 'endE', '2026-01-01'); // the warning badge
      },
    ],
    [
      'a meter in reading mode, rates open, dark',
      'dark',
      async (page) => {
        await page.click('.toggle[data-m="elec"]');
        await page.click('details > summary');
        await setField(page, 'endE', '2026-01-01'); // the warning badge
      },
    ],
  ];
  for (const [name, scheme, prepare] of STATES) {
    test(name, async () => {
      await withPage({ context: { colorScheme: scheme } }, async ({ page }) => {
        await prepare(page);
        const findings = await axeFindings(page);
        assert.deepEqual(unexpected(findings, scheme), []);
        // The accepted pairs are really there, with the ratios reported to the maintainers.
        const ratios = findings.map(
          (f) => `${f.data.fgColor} on ${f.data.bgColor}: ${f.data.contrastRatio}`,
        );
        for (const p of FIXED_PAIRS[scheme].filter(
          (x) => !x.when || findings.some((f) => f.target === x.when),
        ))
          assert.ok(
            ratios.some((r) => r.startsWith(`${p.fg} on ${p.bg}`)),
            ratios.join('; '),
          );
      });
    });
  }
});

describe('names, states and announcements', () => {
  test('every field and button has its visible caption as name; toggles expose aria-pressed', async () => {
    await withPage(async ({ page }) => {
      await page.click('details > summary');
      const byName = [
        ['spinbutton', 'Electricity kWh', 'elec'],
        ['spinbutton', 'Cold water litres', 'cw'],
        ['spinbutton', 'Hot water litres', 'hw'],
        ['button', 'Copy breakdown', 'copy'],
        ['button', 'Clear usage', 'clear'],
        ['button', 'Reset to invoice rates', 'resetRates'],
      ];
      for (const [role, name, id] of byName) {
        assert.equal(
          await page.getByRole(role, { name, exact: true }).getAttribute('id'),
          id,
          name,
        );
      }
      const period = page.getByRole('group', { name: /^Electricity, cold water & service/ });
      assert.equal(
        await period.getByLabel('Start date', { exact: true }).getAttribute('id'),
        'startE',
      );
      const gas = page.getByRole('group', { name: /^Gas & hot water/ });
      assert.equal(await gas.getByLabel('End date', { exact: true }).getAttribute('id'), 'endG');
      const hot = page.getByRole('group', { name: 'Hot water litres' });
      assert.equal(
        await hot.getByRole('button', { name: 'Use meter readings', pressed: false }).count(),
        1,
      );
      await hot.getByRole('button').click();
      assert.equal(
        await hot.getByRole('button', { name: 'Enter usage directly', pressed: true }).count(),
        1,
      );
      assert.equal(await hot.getByLabel('Previous reading').getAttribute('id'), 'hw-prev');
      assert.equal(await hot.getByLabel('Current reading').getAttribute('id'), 'hw-cur');
      assert.equal(
        await page.getByRole('spinbutton', { name: 'Service fee ($/day)' }).getAttribute('data-k'),
        'svcFee',
      );
    });
  });

  test('the copy result sits in a status region; the new total is announced politely once typing pauses', async () => {
    await withPage({ clock: true }, async ({ page }) => {
      assert.equal(await page.getAttribute('#copyStatus', 'role'), 'status');
      assert.equal(await page.getAttribute('#totalStatus', 'aria-live'), 'polite');
      const said = () => page.textContent('#totalStatus');
      assert.equal(await said(), 'Estimated total (inc. GST) $110.26');
      await page.click('#elec');
      await page.keyboard.press('End');
      for (const key of ['Backspace', 'Backspace', 'Backspace', '2', '5', '0']) {
        await page.keyboard.press(key);
        await page.clock.runFor(200);
      }
      assert.equal(await said(), 'Estimated total (inc. GST) $110.26', 'nothing while typing');
      await page.clock.runFor(500);
      assert.equal(await page.textContent('#total'), '$118.79');
      assert.equal(await said(), 'Estimated total (inc. GST) $118.79');
      await page.click('#clear');
      await page.clock.runFor(700);
      assert.equal(await said(), 'Estimated total (inc. GST) $54.90');
      // The hidden regions take no room on screen.
      const box = await page.$eval(
        '#totalStatus',
        (e) => e.getBoundingClientRect().width * e.getBoundingClientRect().height,
      );
      assert.ok(box <= 1);
    });
  });
});

describe('keyboard', () => {
  // Tabs through the page and names each control reached (a date field takes one Tab per part).
  async function tabOrder(page, stops) {
    const seen = [];
    for (let i = 0; i < stops; i++) {
      await page.keyboard.press('Tab');
      const info = await page.evaluate(() => {
        const e = document.activeElement;
        const name =
          e.id ||
          (e.classList.contains('toggle')
            ? `toggle:${e.dataset.m}`
            : e.dataset.k
              ? `rate:${e.dataset.k}`
              : e.tagName.toLowerCase());
        const s = getComputedStyle(e);
        return { name, outline: [s.outlineStyle, s.outlineWidth] };
      });
      if (seen.at(-1)?.name !== info.name) seen.push(info);
      if (info.name === 'body') break;
    }
    return seen;
  }

  const ORDERS = [
    [
      'shipped state',
      async () => {},
      [
        'startE',
        'endE',
        'startG',
        'endG',
        'toggle:elec',
        'elec',
        'toggle:cw',
        'cw',
        'toggle:hw',
        'hw',
        'summary', // the rates and, straight after, the split: one stop each, seen as one here
        'copy',
        'clear',
        'billed',
        'keepBill',
      ],
    ],
    [
      'reading mode and rates open',
      async (page) => {
        await page.click('.toggle[data-m="cw"]');
        await page.click('details > summary');
      },
      [
        'startE',
        'endE',
        'startG',
        'endG',
        'toggle:elec',
        'elec',
        'button', // Meter replaced, shown in reading mode
        'toggle:cw',
        'cw-prev',
        'cw-cur',
        'cw',
        'toggle:hw',
        'hw',
        'summary',
        ...RATE_KEYS.map((k) => `rate:${k}`),
        'resetRates',
        'saveBackup',
        'openBackup',
        'summary',
        'copy',
        'clear',
        'billed',
        'keepBill',
      ],
    ],
  ];
  for (const [name, prepare, order] of ORDERS) {
    test(`Tab visits the controls in reading order with a visible focus ring (${name})`, async () => {
      for (const colorScheme of ['light', 'dark']) {
        await withPage({ context: { colorScheme } }, async ({ page }) => {
          await prepare(page);
          await page.evaluate(() => document.activeElement?.blur());
          await page.mouse.click(2, 2); // start from the top of the document
          const seen = await tabOrder(page, 80);
          assert.deepEqual(
            seen.map((s) => s.name).filter((n) => n !== 'body'),
            order,
          );
          for (const s of seen.filter((x) => x.name !== 'body')) {
            assert.equal(s.outline[0], 'solid', `${s.name} shows its focus`);
            assert.equal(s.outline[1], '2px', `${s.name} focus ring width`);
          }
        });
      }
    });
  }

  test('toggles, Clear and Copy answer to the keyboard', async () => {
    await withPage(async ({ page }) => {
      await page.focus('.toggle[data-m="elec"]');
      await page.keyboard.press('Enter');
      assert.equal(await page.textContent('.toggle[data-m="elec"]'), 'Enter usage directly');
      await page.keyboard.press('Space');
      assert.equal(await page.textContent('.toggle[data-m="elec"]'), 'Use meter readings');
      await page.focus('#clear');
      await page.keyboard.press('Enter');
      assert.equal(await page.inputValue('#cw'), '');
    });
  });
});

describe('print', () => {
  const printed = (page) =>
    page.evaluate(() => {
      const shown = (e) =>
        e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      const all = (s) => [...document.querySelectorAll(s)];
      const colours = new Set();
      for (const e of all('body, body *')) {
        if (!shown(e)) continue;
        const s = getComputedStyle(e);
        colours.add(s.color);
        if (s.backgroundColor !== 'rgba(0, 0, 0, 0)') colours.add(`bg ${s.backgroundColor}`);
      }
      return {
        buttons: all('button').filter(shown).length,
        rateEditor: all('details, #rates input').filter(shown).length,
        readings: all('.readings').filter(shown).length,
        badges: all('.dcount')
          .filter(shown)
          .map((b) => b.textContent),
        periods: all('.period input')
          .filter(shown)
          .map((f) => f.value),
        usages: ['elec', 'cw', 'hw'].map(
          (id) => shown(document.getElementById(id)) && document.getElementById(id).value,
        ),
        summary:
          shown(document.querySelector('.summary')) && document.querySelector('.summary').innerText,
        colours: [...colours].sort(),
      };
    });

  for (const colorScheme of ['light', 'dark']) {
    test(`the bill alone, black on white, on one A4 page (${colorScheme} scheme)`, async () => {
      await withPage({ context: { colorScheme } }, async ({ page }) => {
        await page.click('.toggle[data-m="cw"]');
        await page.click('details > summary');
        await page.emulateMedia({ media: 'print' });
        const p = await printed(page);
        assert.equal(p.buttons, 0);
        assert.equal(p.rateEditor, 0);
        assert.equal(p.readings, 0);
        assert.deepEqual(p.badges, ['33 days', '32 days']);
        assert.deepEqual(p.periods, ['2026-09-25', '2026-10-28', '2026-09-24', '2026-10-26']);
        assert.deepEqual(p.usages, ['203', '3650', '0']);
        assert.match(p.summary, /Estimated total \(inc\. GST\)/);
        assert.match(p.summary, /Service fee/);
        assert.match(p.summary, /Total\s+\$110\.26/);
        assert.deepEqual(p.colours, ['bg rgb(255, 255, 255)', 'rgb(0, 0, 0)']);
        const pdf = (await page.pdf({ format: 'A4' })).toString('latin1');
        const pages = pdf.match(/\/Type\s*\/Page(?!s)/g) ?? [];
        assert.equal(pages.length, 1, 'one A4 page');
      });
    });
  }
});
