// The bill in Chromium: the fields, badges, drawing and breakdown text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { SHIPPED_TEXT } from '../support/shipped.mjs';
import {
  SHIPPED_AMOUNTS,
  assertBreakdownMatchesCard,
  readCard,
  setField,
  typeInto,
  visibleText,
} from './card.mjs';

const { withPage } = pageSuite();

describe('shipped fields, nothing stored', () => {
  test('badges, nine lines, totals, per-day line and breakdown', async () => {
    await withPage(async ({ page }) => {
      const card = await readCard(page);
      assert.equal(card.daysE, '33 days');
      assert.equal(card.daysG, '32 days');
      assert.deepEqual(card.amounts, SHIPPED_AMOUNTS);
      assert.deepEqual(
        card.rows.map((r) => r.name),
        [
          'Electricity',
          'Service to property — electricity',
          'Cold water',
          'Hot water (water)',
          'Water heating — first 125 L/day',
          'Water heating — balance',
          'Service to property — gas',
          'Gas cooktop',
          'Service fee',
        ],
      );
      assert.deepEqual(
        card.rows.map((r) => r.gstFree),
        [null, null, 'GST-free', 'GST-free', null, null, null, null, null],
      );
      assert.equal(card.details[4], '0 L × $0.0122  (limit 125 × 32 days = 4000 L)');
      assert.equal(card.sub, '$101.92');
      assert.equal(card.gst, '$8.34');
      assert.equal(card.total, '$110.26');
      assert.equal(card.total2, '$110.26');
      assert.equal(card.perday, '≈ $3.34 per day over 33 days');
      assert.equal(card.breakdown, SHIPPED_TEXT);
      // The name cell of a GST-free line reads name, blank, marker.
      assert.equal(
        await page
          .locator('#lines tr')
          .nth(2)
          .locator('td')
          .first()
          .evaluate((td) => td.childNodes[1].nodeValue),
        ' ',
      );
    });
  });

  test('a daylight-saving change inside a period does not move the day counts', async () => {
    for (const timezoneId of ['Australia/Sydney', 'America/New_York', 'Europe/London']) {
      await withPage({ context: { timezoneId } }, async ({ page }) => {
        await setField(page, 'endG', '2026-11-05');
        const card = await readCard(page);
        assert.equal(card.daysE, '33 days', timezoneId);
        assert.equal(card.daysG, '42 days', timezoneId);
      });
    }
  });
});

// Fields: edits applied in order to the shipped fields, then what the badges, the card and
// the breakdown show.
const FIELD_CASES = [
  {
    name: 'empty gas start date',
    edits: [
      ['hw', '50'],
      ['startG', ''],
    ],
    expect: {
      daysG: '— days',
      daysGBad: false,
      details: { 5: '50 L × $0.01006', 6: '0 days × $0.25' },
      perday: '≈ $3.10 per day over 33 days',
      breakdownLine: { 1: 'Gas/hot water period:  to 2026-10-26 (0 days)' },
    },
  },
  {
    name: 'empty electricity end date',
    edits: [['endE', '']],
    expect: {
      daysE: '— days',
      details: { 1: '0 days × $0.89', 8: '0 days × $0.38' },
      perday: '≈ $2.00 per day over 32 days',
      breakdownLine: { 0: 'Electricity/service period: 2026-09-25 to  (0 days)' },
    },
  },
  {
    name: 'end before start',
    edits: [['endE', '2026-09-24']],
    expect: {
      daysE: 'End before start',
      daysEBad: true,
      details: { 1: '0 days × $0.89' },
      breakdownLine: { 0: 'Electricity/service period: 2026-09-25 to 2026-09-24 (0 days)' },
    },
  },
  {
    name: 'end before start, then mended',
    edits: [
      ['endG', '2026-01-01'],
      ['endG', '2026-10-26'],
    ],
    expect: { daysG: '32 days', daysGBad: false, total: '$110.26' },
  },
  {
    name: 'equal dates',
    edits: [['endE', '2026-09-25']],
    expect: { daysE: '0 days', daysEBad: false, details: { 1: '0 days × $0.89' } },
  },
  {
    name: 'one-day period',
    edits: [['endG', '2026-09-25']],
    expect: {
      daysG: '1 day',
      details: { 6: '1 days × $0.25' },
      breakdownLine: { 1: 'Gas/hot water period: 2026-09-24 to 2026-09-25 (1 days)' },
    },
  },
  {
    name: 'both periods at 0 days',
    edits: [
      ['endE', '2026-09-25'],
      ['startG', ''],
    ],
    expect: { daysE: '0 days', daysG: '— days', perday: '', total: '$55.36' },
  },
  {
    name: 'emptied usage field',
    edits: [['elec', '']],
    expect: { amounts: { 0: '$0.00' }, details: { 0: '0 kWh × $0.165' } },
  },
  {
    name: 'usage typed as 1e3',
    edits: [['elec', '1e3']],
    expect: { details: { 0: '1000 kWh × $0.165' }, field: { elec: '1e3' } },
  },
  {
    name: 'year beyond 9999',
    edits: [
      ['startE', '9999-12-31'],
      ['endE', '10000-01-03'],
    ],
    expect: { daysE: '3 days', details: { 1: '3 days × $0.89' } },
  },
  {
    name: 'period of the largest years the date field takes',
    edits: [
      ['startE', '275759-09-13'],
      ['endE', '275760-09-13'],
    ],
    expect: { daysE: '366 days' },
  },
];

describe('badges, fields and drawing', () => {
  for (const c of FIELD_CASES) {
    test(c.name, async () => {
      await withPage(async ({ page }) => {
        for (const [id, value] of c.edits) await setField(page, id, value);
        const card = await readCard(page);
        const e = c.expect;
        for (const key of ['daysE', 'daysEBad', 'daysG', 'daysGBad', 'total', 'perday']) {
          if (key in e) assert.equal(card[key], e[key], key);
        }
        if ('total' in e) assert.equal(card.total2, e.total, 'total2');
        for (const [i, amount] of Object.entries(e.amounts ?? {}))
          assert.equal(card.amounts[i], amount, `amount ${i}`);
        for (const [i, detail] of Object.entries(e.details ?? {}))
          assert.equal(card.details[i], detail, `detail ${i}`);
        const lines = card.breakdown.split('\n');
        for (const [i, line] of Object.entries(e.breakdownLine ?? {}))
          assert.equal(lines[i], line, `breakdown line ${i}`);
        for (const [id, value] of Object.entries(e.field ?? {}))
          assert.equal(await page.inputValue(`#${id}`), value);
        assertBreakdownMatchesCard(card);
      });
    });
  }

  test('a date typed after a click on the field lands as typed, as eight digits or with slashes', async () => {
    await withPage(async ({ page }) => {
      for (const [typed, value, days] of [
        ['11302026', '2026-11-30', '66 days'],
        ['12/01/2026', '2026-12-01', '67 days'],
      ]) {
        await page.click('#endE', { position: { x: 14, y: 10 } });
        await page.keyboard.type(typed);
        assert.equal(await page.inputValue('#endE'), value, typed);
        assert.equal((await readCard(page)).daysE, days, typed);
      }
    });
  });
});

describe('garbage in the fields', () => {
  test('"", "-", "abc", "1e400" never show NaN or Infinity and raise no error', async () => {
    await withPage(async ({ page }) => {
      const usage = ['elec', 'cw', 'hw'];
      const readings = ['elec-prev', 'elec-cur', 'cw-prev', 'cw-cur', 'hw-prev', 'hw-cur'];
      for (const id of [...usage, 'reading mode', ...readings]) {
        if (id === 'reading mode') {
          for (const key of usage) await page.click(`.toggle[data-m="${key}"]`);
          continue;
        }
        for (const text of ['', '-', 'abc', '1e400', '--1', '1e']) {
          await typeInto(page, `#${id}`, text);
          const shown = await visibleText(page);
          assert.doesNotMatch(shown, /NaN|Infinity/, `${id} = ${JSON.stringify(text)}`);
          await setField(page, id, text);
          assert.doesNotMatch(
            await visibleText(page),
            /NaN|Infinity/,
            `${id} set to ${JSON.stringify(text)}`,
          );
        }
      }
      for (const id of ['startE', 'endE', 'startG', 'endG']) {
        for (const text of ['', 'abc', '2026-02-30', '+010000-01-01']) {
          await setField(page, id, text);
          const card = await readCard(page);
          assert.doesNotMatch(await visibleText(page), /NaN|Infinity/, `${id} = ${text}`);
          assert.doesNotMatch(card.breakdown, /NaN|Infinity/);
        }
      }
      const card = await readCard(page);
      assert.equal(card.daysE, '— days');
      assert.equal(card.daysG, '— days');
      assert.equal(card.total, '$0.00');
      assert.equal(card.perday, '');
    });
  });
});

describe('breakdown text', () => {
  test('all fifteen lines follow the card through a series of edits', async () => {
    await withPage(async ({ page }) => {
      const edits = [
        ['elec', '412.5'],
        ['hw', '5321'],
        ['cw', '12000'],
        ['startG', '2026-08-30'],
        ['endE', '2026-11-30'],
        ['hw', '17'],
        ['elec', '-3'],
        ['endG', '2026-08-31'],
        ['cw', ''],
      ];
      for (const [id, value] of edits) {
        await setField(page, id, value);
        const card = await readCard(page);
        assertBreakdownMatchesCard(card);
        assert.equal(card.total, card.total2);
      }
      const lines = (await readCard(page)).breakdown.split('\n');
      assert.equal(lines[1], 'Gas/hot water period: 2026-08-30 to 2026-08-31 (1 days)');
      assert.equal(lines[3], 'Electricity: -$0.49  (-3 kWh × $0.165)');
      assert.equal(
        lines[7],
        'Water heating — first 125 L/day: $0.21  (17 L × $0.0122  (limit 125 × 1 days = 125 L))',
      );
    });
  });

  test('typed keys update the card live, on "input"', async () => {
    await withPage(async ({ page }) => {
      await typeInto(page, '#elec', '25');
      assert.equal((await readCard(page)).amounts[0], '$4.13');
      await page.keyboard.press('Backspace');
      assert.equal((await readCard(page)).details[0], '2 kWh × $0.165');
    });
  });
});
