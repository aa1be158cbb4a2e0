// Accessibility of the entry actions, the billed total and the split: axe-core, names,
// and every new control reached by Tab with a visible focus ring.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { axeFindingsBeyondPalette, storedAtStart } from './card.mjs';

const LAST = JSON.stringify({
  fields: { startE: '2026-10-28', endE: '2027-01-27' },
  reading: { elec: true },
  people: [{ name: 'Alex' }],
});

const { withPage } = pageSuite();

// Entries stored before the page first starts, the split open with two people (one
// with days typed beyond the period, who counts as two) and a billed total.
const options = (colorScheme) => ({
  context: { colorScheme },
  ...storedAtStart({ 'ostrelle-entries': LAST }),
});

async function useEverything(page) {
  await page.click('details.split > summary');
  await page.click('#addPerson');
  await page.click('#addPerson');
  const second = page.getByRole('group', { name: 'Person 2' });
  await second.getByRole('checkbox').first().uncheck();
  await second.getByLabel('Electricity days').fill('200'); // beyond the period: a mark
  await second.getByLabel('Counts as').selectOption('2');
  await page.fill('#billed', '112.36');
}

describe('the new parts in use', () => {
  for (const scheme of ['light', 'dark']) {
    test(`axe-core finds nothing beyond the palette's own pairs (${scheme})`, async () => {
      await withPage(options(scheme), async ({ page }) => {
        await useEverything(page);
        await page.click('#nextPeriod'); // the undo caption
        assert.deepEqual(await axeFindingsBeyondPalette(page, scheme), []);
      });
    });
  }

  test('every new control has its caption as its name', async () => {
    await withPage(options('light'), async ({ page }) => {
      await useEverything(page);
      for (const name of ['Restore last entries', 'Start next period', 'Add person'])
        assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
      assert.equal(
        await page
          .getByRole('spinbutton', { name: 'Billed total', exact: true })
          .getAttribute('id'),
        'billed',
      );
      const person = page.getByRole('group', { name: 'Person 2' });
      assert.equal(await person.getByRole('textbox', { name: 'Name' }).count(), 1);
      for (const name of ['Electricity days', 'Gas days'])
        assert.equal(await person.getByRole('spinbutton', { name }).count(), 1, name);
      assert.deepEqual(
        await person
          .getByRole('checkbox', { name: 'all' })
          .evaluateAll((b) => b.map((x) => x.checked)),
        [false, true],
      );
      assert.equal(await person.getByRole('button', { name: 'Remove' }).count(), 1);
      await page.click('#restoreEntries');
      assert.equal(await page.getByRole('button', { name: 'Undo restore' }).count(), 1);
    });
  });

  test('Tab reaches every new control, in reading order, each with a focus ring', async () => {
    await withPage(options('light'), async ({ page }) => {
      await useEverything(page);
      await page.mouse.click(2, 2);
      const seen = [];
      for (let i = 0; i < 80; i++) {
        await page.keyboard.press('Tab');
        const info = await page.evaluate(() => {
          const e = document.activeElement;
          const person = e.closest('.person')?.getAttribute('aria-label');
          const name = person
            ? `${person}: ${e.labels?.[0]?.textContent ?? e.textContent}`
            : e.id || e.tagName.toLowerCase();
          const s = getComputedStyle(e);
          return { name, ring: `${s.outlineStyle} ${s.outlineWidth}` };
        });
        if (info.name === 'body') break;
        if (seen.at(-1)?.name !== info.name) seen.push(info);
      }
      const names = seen.map((s) => s.name);
      const NEW = [
        'restoreEntries',
        'nextPeriod',
        ...['Person 1', 'Person 2'].flatMap((p) =>
          [
            'Name',
            'Counts as',
            'Moved in',
            'Moved out',
            'all',
            'Electricity days',
            'all',
            'Gas days',
            'Remove',
          ].map((c) => `${p}: ${c}`),
        ),
        'addPerson',
        'billed',
      ];
      // NEW in this order, other controls between them allowed.
      let at = 0;
      for (const n of NEW) {
        at = names.indexOf(n, at) + 1;
        assert.ok(at > 0, `${n} not reached in order: ${names.join(', ')}`);
      }
      for (const s of seen.filter((x) => NEW.includes(x.name)))
        assert.equal(s.ring, 'solid 2px', s.name);
    });
  });

  test('at 320 px wide every new control stays within the window', async () => {
    const narrow = options('light');
    narrow.context.viewport = { width: 320, height: 800 };
    await withPage(narrow, async ({ page }) => {
      await useEverything(page);
      const outside = await page.evaluate(() =>
        [
          ...document.querySelectorAll(
            '#entryActions button, .split *, #billed, .billed, #checkOut, #splitOut *',
          ),
        ]
          .filter((e) => {
            const r = e.getBoundingClientRect();
            return r.width > 0 && (r.left < 0 || r.right > 320);
          })
          .map((e) => e.id || e.className || e.tagName),
      );
      assert.deepEqual(outside, []);
    });
  });
});
