// The bill book in the engine: Keep this bill, Past bills with Open, Delete and their undo,
// the card's per-day line, a kept bill at its own rates, Start next period keeping the bill
// it leaves, a meter replaced, failing storage, hostile stored bills, keyboard and axe.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { until } from '../support/until.mjs';
import { pageSuite } from './browser.mjs';
import {
  STORAGE_FAILURES,
  axeFindingsBeyondPalette,
  readCard,
  reloadWhenStored,
  setField,
  storedAtStart,
} from './card.mjs';

const BOOK_KEY = 'ostrelle-bills';
const KEYS = ['ostrelle-rates', 'ostrelle-entries'];
const { withPage } = pageSuite();

const storedBook = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), BOOK_KEY);
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const rows = (page) => page.$$eval('#bills > li', (lis) => lis.map((li) => li.innerText.trim()));
const cardOf = async (page) => {
  const card = await readCard(page);
  return {
    amounts: card.amounts,
    details: card.details,
    sub: card.sub,
    gst: card.gst,
    total: card.total,
  };
};
// A row's opened bill: its charge amounts and details, and its three totals.
const openedBill = (page, n) =>
  page.evaluate((i) => {
    const detail = document.querySelectorAll('#bills > li')[i].querySelector('.kdetail');
    const lines = [...detail.querySelectorAll('.charges tr')];
    return {
      amounts: lines.map((tr) => tr.cells[1].textContent),
      details: lines.map((tr) => tr.querySelector('.sub').textContent),
      totals: [...detail.querySelectorAll('.totals td.num')].map((td) => td.textContent),
    };
  }, n);

// The second quarter of a household: the next period's dates and more electricity.
async function secondQuarter(page, kwh = '1500') {
  await setField(page, 'startE', '2026-10-28');
  await setField(page, 'endE', '2027-01-28');
  await setField(page, 'startG', '2026-10-26');
  await setField(page, 'endG', '2027-01-26');
  await setField(page, 'elec', kwh);
}

// Opens Past bills; the list is drawn when the section has opened (an event of its own).
async function openBook(page) {
  if (!(await page.$eval('#book', (d) => d.open))) await page.click('#book > summary');
  await page.waitForFunction(() => document.querySelector('#bills > li') !== null);
}

// Resolves once the page has run what it does after its first frame (it shows the stored
// bills then): a frame's callbacks run in order, and so do the tasks they queue.
const started = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));

// Whole cents a day of what the card shows, over the longer period.
async function centsPerDay(page) {
  const card = await readCard(page);
  const days = Math.max(parseInt(card.daysE, 10), parseInt(card.daysG, 10));
  return Math.round((Number(card.total.slice(1)) * 100) / days);
}

describe('keeping a bill', () => {
  test('nothing kept: no section, no new text on the card; Keep stores it under its own key', async () => {
    await withPage(async ({ page }) => {
      await started(page);
      assert.equal(await page.isVisible('#book'), false);
      assert.equal(await text(page, 'compareOut'), '');
      assert.equal(await page.isVisible('#keepStatus'), false);
      const others = await page.evaluate((ks) => ks.map((k) => localStorage.getItem(k)), KEYS);
      await page.click('#keepBill');
      assert.equal(await text(page, 'keepStatus'), 'Bill kept.');
      assert.equal(await page.isVisible('#book'), true);
      const stored = await storedBook(page);
      assert.equal(stored.length, 1);
      assert.equal(stored[0].entries.fields.startE, '2026-09-25');
      assert.equal(stored[0].rates.elec, 0.165);
      assert.deepEqual(
        await page.evaluate((ks) => ks.map((k) => localStorage.getItem(k)), KEYS),
        others,
        'the rates and entries keys untouched',
      );
      assert.equal(await text(page, 'compareOut'), '', 'nothing to compare with but itself');
      await page.click('#keepBill');
      assert.equal(
        await text(page, 'keepStatus'),
        'Bill kept, in place of the one kept for these periods.',
      );
      assert.equal((await storedBook(page)).length, 1, 'one bill per pair of periods');
    });
  });

  test('two quarters: the per-day line, the list newest first, each opened as the card showed it', async () => {
    await withPage(async ({ page }) => {
      await page.fill('#billed', '112.36');
      const first = await cardOf(page);
      const firstCents = await centsPerDay(page);
      await page.click('#keepBill');
      await secondQuarter(page);
      const nowCents = await centsPerDay(page);
      const diff = nowCents - firstCents;
      assert.ok(diff > 0);
      const pct = Math.round((diff * 100) / firstCents);
      assert.equal(
        await text(page, 'compareOut'),
        `Per day: $${(diff / 100).toFixed(2)} more than the last bill (+${pct} %)`,
      );
      await page.fill('#billed', '');
      const second = await cardOf(page);
      await page.click('#keepBill');
      await openBook(page);
      const list = await rows(page);
      assert.equal(list.length, 2);
      assert.match(
        list[0],
        /^2026-10-28 to 2027-01-28\s+92 days: estimate \$[\d.]+, \$[\d.]+ a day/,
      );
      assert.match(
        list[1],
        /^2026-09-25 to 2026-10-28\s+33 days: estimate \$110\.26, billed \$112\.36 \(\+\$2\.10\), \$3\.34 a day/,
      );
      for (const [i, card] of [second, first].entries()) {
        await page.locator('#bills .kshow').nth(i).click();
        const opened = await openedBill(page, i);
        assert.deepEqual(opened.amounts, card.amounts);
        assert.deepEqual(opened.details, card.details);
        assert.deepEqual(opened.totals, [card.sub, card.gst, card.total]);
      }
      assert.equal(await page.getAttribute('#bills .kshow >> nth=0', 'aria-expanded'), 'true');
      assert.equal(
        await page.locator('#bills li').nth(1).locator('.check').textContent(),
        'Your bill is $2.10 (1.9 %) more than the estimate',
      );
      // The chart and its table: both kept bills, the one on screen marked.
      assert.equal(
        await page.locator('#chart svg').count(),
        3,
        'no hot water used: no bars for it',
      );
      assert.equal(await page.locator('#chart svg').first().locator('rect.now').count(), 1);
      const table = await page.$$eval('#chart table tbody th', (ths) =>
        ths.map((t) => t.textContent),
      );
      assert.deepEqual(table, ['2026-09-25 to 2026-10-28', '2026-10-28 to 2027-01-28 (on screen)']);
    });
  });

  test('Past bills opened before the stored bills are read lists them and charts the edit', async () => {
    const fields = {
      startE: '2026-07-01',
      endE: '2026-10-01',
      startG: '2026-07-01',
      endG: '2026-10-01',
    };
    const kept = [{ entries: { fields, reading: {}, people: [] }, rates: {}, billed: '' }];
    // The page reads them in the task after its first frame, which never comes here: a script
    // that opens the hidden section at once (the benchmark opens every section) meets them
    // unread, both as the section opens and as the chart follows an edit.
    const { initScript } = storedAtStart({ [BOOK_KEY]: JSON.stringify(kept) });
    const noFrame = `${initScript}\nwindow.requestAnimationFrame = () => 0;`;
    await withPage({ initScript: noFrame }, async ({ page }) => {
      await page.evaluate(() => (document.getElementById('book').open = true));
      await setField(page, 'elec', '700');
      // Not page.waitForFunction: it polls on frames.
      const charted = () => page.evaluate(() => document.querySelector('#chart table') !== null);
      await until('the chart drawn', charted);
      assert.deepEqual(await page.$$eval('#bills .kshow', (b) => b.map((x) => x.textContent)), [
        '2026-07-01 to 2026-10-01',
      ]);
    });
  });

  test('a kept bill stays at its own rates while the rates are edited and reset', async () => {
    await withPage(async ({ page }) => {
      await page.click('details > summary');
      await page.fill('#rates input[data-k="elec"]', '0.3');
      const atKeep = await cardOf(page);
      await page.click('#keepBill');
      await openBook(page);
      await page.click('#bills .kshow');
      const before = await openedBill(page, 0);
      assert.deepEqual(before.amounts, atKeep.amounts);
      await page.fill('#rates input[data-k="elec"]', '0.5');
      await page.fill('#rates input[data-k="gstRate"]', '0.2');
      assert.deepEqual(await openedBill(page, 0), before);
      await page.click('#resetRates');
      assert.deepEqual(await openedBill(page, 0), before);
      await reloadWhenStored(page);
      await openBook(page);
      await page.click('#bills .kshow');
      assert.deepEqual(await openedBill(page, 0), before, 'after a restart too');
      assert.notDeepEqual(
        (await cardOf(page)).amounts,
        atKeep.amounts,
        'the card is at the invoice rates',
      );
    });
  });

  test('the same period last year is compared besides the last bill', async () => {
    await withPage(async ({ page }) => {
      await setField(page, 'startE', '2025-10-10');
      await setField(page, 'endE', '2025-11-10');
      const yearAgo = await centsPerDay(page);
      await page.click('#keepBill');
      await setField(page, 'startE', '2026-06-01');
      await setField(page, 'endE', '2026-07-01');
      await setField(page, 'elec', '1000');
      const last = await centsPerDay(page);
      await page.click('#keepBill');
      await setField(page, 'startE', '2026-09-09'); // 31 days before 2026-10-10
      await setField(page, 'endE', '2026-10-10');
      await setField(page, 'elec', '300');
      const now = await centsPerDay(page);
      const line = (then, what) => {
        const d = now - then;
        const sign = d > 0 ? '+' : '-';
        return `Per day: $${(Math.abs(d) / 100).toFixed(2)} ${d > 0 ? 'more' : 'less'} than ${what} (${sign}${Math.round((Math.abs(d) * 100) / then)} %)`;
      };
      assert.deepEqual(
        await page.$$eval('#compareOut > div', (ds) => ds.map((d) => d.textContent)),
        [line(last, 'the last bill'), line(yearAgo, 'the same period last year')],
      );
      await setField(page, 'startE', '2026-09-08'); // 32 days before
      assert.equal(await page.locator('#compareOut > div').count(), 1);
    });
  });
});

describe('open, delete and undo', () => {
  async function twoKept(page) {
    await page.click('#keepBill');
    await secondQuarter(page);
    await page.click('#keepBill');
    await openBook(page);
  }
  const fieldValues = (page) =>
    page.evaluate(() =>
      ['startE', 'endE', 'elec', 'billed'].map((id) => document.getElementById(id).value),
    );

  test('Open puts a bill back into the fields; one more click or Ctrl+Z undoes it', async () => {
    await withPage(async ({ page }) => {
      await twoKept(page);
      await setField(page, 'elec', '555');
      const before = await fieldValues(page);
      const open = page
        .locator('#bills li')
        .nth(1)
        .getByRole('button', { name: 'Open', exact: true });
      await open.click();
      assert.deepEqual(await fieldValues(page), ['2026-09-25', '2026-10-28', '203', '']);
      assert.equal((await readCard(page)).total, '$110.26');
      const undo = page.locator('#bills li').nth(1).getByRole('button', { name: 'Undo open' });
      await undo.click();
      assert.deepEqual(await fieldValues(page), before);
      await open.click();
      await page.keyboard.press('Control+z');
      assert.deepEqual(await fieldValues(page), before);
      assert.equal(await open.textContent(), 'Open');
      // An edit ends the undo.
      await open.click();
      await setField(page, 'elec', '204');
      assert.equal(await open.textContent(), 'Open');
      await page.keyboard.press('Control+z');
      assert.equal((await fieldValues(page))[0], '2026-09-25');
    });
  });

  test('a bill opened at a start and undone leaves the last entries stored, not the sample', async () => {
    await withPage(async ({ page }) => {
      const storedElec = () =>
        page.evaluate(() => JSON.parse(localStorage.getItem('ostrelle-entries')).fields.elec);
      await setField(page, 'elec', '4321');
      await page.click('#keepBill');
      await setField(page, 'elec', '999');
      await until('the last entries stored', async () => (await storedElec()) === '999');
      await reloadWhenStored(page);
      await openBook(page);
      const open = page.getByRole('button', { name: 'Open', exact: true });
      await open.click();
      await page.getByRole('button', { name: 'Undo open' }).click();
      assert.equal(await page.inputValue('#elec'), '203');
      await page.waitForFunction('!queued.save');
      assert.equal(await storedElec(), '999');
    });
  });

  test('Delete removes a bill; Undo delete or Ctrl+Z brings it back until the next edit', async () => {
    await withPage(async ({ page }) => {
      await twoKept(page);
      await page.locator('#bills li').nth(0).getByRole('button', { name: 'Delete' }).click();
      assert.equal((await storedBook(page)).length, 1);
      assert.equal(
        await page.evaluate(() => document.activeElement.textContent),
        'Undo delete',
        'the focus stays where Delete was',
      );
      await page.keyboard.press('Enter');
      assert.equal((await storedBook(page)).length, 2);
      assert.equal((await rows(page)).length, 2);
      await page.locator('#bills li').nth(0).getByRole('button', { name: 'Delete' }).click();
      await page.keyboard.press('Control+z');
      assert.equal((await storedBook(page)).length, 2);
      await page.locator('#bills li').nth(1).getByRole('button', { name: 'Delete' }).click();
      await setField(page, 'elec', '300');
      assert.equal(await page.locator('#bills .gone').count(), 0, 'the edit ends the undo');
      await page.keyboard.press('Control+z');
      assert.equal((await storedBook(page)).length, 1);
      await page.getByRole('button', { name: 'Delete' }).click();
      assert.equal(
        await page.getByRole('button', { name: 'Undo delete' }).isVisible(),
        true,
        'the last bill deleted: its undo stays in view',
      );
      await page.keyboard.press('Enter');
      assert.equal((await storedBook(page)).length, 1);
      await page.getByRole('button', { name: 'Delete' }).click();
      await setField(page, 'elec', '301');
      assert.equal(await page.isVisible('#book'), false, 'no bill kept: the section hides');
      assert.equal(await text(page, 'compareOut'), '');
    });
  });

  test('printing with Past bills open prints the list and its chart, not its buttons', async () => {
    await withPage(async ({ page }) => {
      await twoKept(page);
      await page.emulateMedia({ media: 'print' });
      assert.equal(await page.isVisible('#bills'), true);
      assert.equal(await page.isVisible('#chart svg'), true);
      assert.equal(await page.getByRole('button', { name: 'Delete' }).first().isVisible(), false);
      await page.click('#book > summary');
      assert.equal(await page.isVisible('#bills'), false, 'closed, it is not printed');
    });
  });
});

describe('start next period keeps the bill it leaves', () => {
  // The sample's periods and usage as a last visit left them (missing fields read as empty).
  const LAST = {
    fields: { startE: '2026-09-25', endE: '2026-10-28', startG: '2026-09-24', endG: '2026-10-26' },
    reading: {},
    people: [],
  };
  Object.assign(LAST.fields, { elec: '203', cw: '3650', hw: '0' });

  test('kept when not yet, not again when it is; its undo leaves the bill kept', async () => {
    await withPage(
      storedAtStart({ 'ostrelle-entries': JSON.stringify(LAST) }),
      async ({ page }) => {
        await page.fill('#billed', '111');
        await page.click('#nextPeriod');
        const stored = await storedBook(page);
        assert.equal(stored.length, 1);
        assert.equal(stored[0].entries.fields.endE, '2026-10-28');
        assert.equal(stored[0].billed, '111', 'the card showed those periods');
        assert.equal(await page.inputValue('#startE'), '2026-10-28');
        await page.click('#nextPeriod'); // undo
        assert.equal((await storedBook(page)).length, 1);
        await page.fill('#billed', '999');
        await page.click('#nextPeriod');
        assert.equal((await storedBook(page))[0].billed, '111', 'a kept bill is not replaced');
      },
    );
  });

  test('storage refusing the bill: the period is not started, and the page says so', async () => {
    await withPage(
      storedAtStart({ 'ostrelle-entries': JSON.stringify(LAST) }),
      async ({ page }) => {
        // Once the entries are in, the book's key is refused as over the quota.
        await page.evaluate((key) => {
          const set = Storage.prototype.setItem;
          Storage.prototype.setItem = function (k, v) {
            if (k === key) throw new DOMException('full', 'QuotaExceededError');
            return set.call(this, k, v);
          };
        }, BOOK_KEY);
        await page.click('#nextPeriod');
        assert.equal(await page.inputValue('#startE'), '2026-09-25');
        assert.equal(
          await text(page, 'keepStatus'),
          "The next period was not started: the last bill could not be kept, as the program's storage is full.",
        );
      },
    );
  });
});

describe('failing storage and hostile stored bills', () => {
  // Why each failure refuses: storage over its quota is named as full.
  const WHY = ['storage refused to hold it', "the program's storage is full"];
  for (const [i, [what, initScript]] of STORAGE_FAILURES.entries()) {
    test(`${what}: Keep says the bill was not kept`, async () => {
      await withPage({ initScript }, async ({ page }) => {
        await page.click('#keepBill');
        assert.equal(await text(page, 'keepStatus'), `This bill was not kept: ${WHY[i]}.`);
        assert.equal(await page.isVisible('#book'), false);
      });
    });
  }

  test('stored bills of every wrong shape are harmless: markup stays text, other keys untouched', async () => {
    const markup = '<img src=x onerror="window.ran=1">';
    const good = {
      entries: {
        fields: {
          startE: '2026-01-01',
          endE: '2026-02-01',
          startG: '2026-01-01',
          endG: '2026-02-01',
          elec: markup,
          cw: markup,
        },
        reading: { elec: 'yes' },
        people: [{ name: markup }, ...Array.from({ length: 10000 }, () => ({ name: 'x' }))],
        replaced: { __proto__: { elec: 1 } },
      },
      rates: { elec: 'NaN', __proto__: null },
      billed: markup,
    };
    const raw =
      '[' +
      [
        JSON.stringify(good),
        '{"__proto__":{"entries":{"fields":{"startE":"2026-03-01","endE":"2026-04-01"}}}}',
        'null',
        '"text"',
        JSON.stringify(Array.from({ length: 3000 }, (_, i) => i)),
        ...Array.from(
          { length: 2000 },
          () => '{"entries":{"fields":{"startE":"2026-05-01","endE":"x"}}}',
        ),
      ].join(',') +
      ']';
    const others = { 'ostrelle-rates': '{"elec":0.2}', 'ostrelle-entries': 'not json' };
    await withPage(storedAtStart({ [BOOK_KEY]: raw, ...others }), async ({ page }) => {
      await page.waitForSelector('#book', { state: 'visible' });
      await openBook(page);
      await page.click('#bills .kshow');
      assert.equal((await rows(page)).length, 1);
      assert.equal(await page.locator('#book img').count(), 0);
      assert.equal(await page.evaluate(() => window.ran), undefined);
      assert.equal(await page.evaluate(() => ({}).entries), undefined);
      assert.equal(
        await page.locator('#bills .shares tr').count(),
        12,
        'the people kept to the split limit',
      );
      const first = page.locator('#bills .shares tr').first().locator('td');
      assert.ok((await first.nth(0).textContent()).startsWith(markup), 'the name shown as text');
      assert.match(await first.nth(1).textContent(), /^\$\d+\.\d\d$/);
      for (const [k, v] of Object.entries(others))
        assert.equal(await page.evaluate((key) => localStorage.getItem(key), k), v);
      assert.equal(
        await page.evaluate((k) => localStorage.getItem(k), BOOK_KEY),
        raw,
        'not rewritten at start',
      );
    });
  });
});

describe('a meter replaced within the period', () => {
  test('two meters counted, the same marks as plain readings, next period carries the new reading', async () => {
    await withPage(async ({ page }) => {
      assert.equal(await page.isVisible('.swap[data-r="elec"]'), false, 'only in reading mode');
      await page.click('.toggle[data-m="elec"]');
      await page.click('.swap[data-r="elec"]');
      assert.equal(await page.getAttribute('.swap[data-r="elec"]', 'aria-pressed'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'elec-last');
      await page.getByLabel("Old meter's last reading").fill('87000');
      await page.getByLabel("New meter's first reading").fill('0');
      await setField(page, 'elec-cur', '47');
      assert.equal(await page.inputValue('#elec'), '203');
      assert.equal((await readCard(page)).amounts[0], '$33.50');
      assert.equal(
        await page.isVisible('#elec-cur-mark'),
        false,
        'the new meter is not below the old',
      );
      await page.getByLabel("New meter's first reading").fill('50');
      assert.match(await text(page, 'elec-cur-mark'), /^Below the previous reading/);
      await page.getByLabel("Old meter's last reading").fill('86000');
      assert.match(await text(page, 'elec-last-mark'), /^Below the previous reading/);
      await page.getByLabel("Old meter's last reading").fill('87000');
      await page.getByLabel("New meter's first reading").fill('0');
      // Kept and reopened across a restart, then the next period from it.
      await page.click('#keepBill');
      assert.equal(await text(page, 'keepStatus'), 'Bill kept.');
      await reloadWhenStored(page);
      await openBook(page);
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      assert.equal(await page.inputValue('#elec-last'), '87000');
      assert.equal(await page.inputValue('#elec'), '203');
      await reloadWhenStored(page);
      await page.click('#nextPeriod');
      assert.equal(await page.inputValue('#elec-prev'), '47');
      assert.equal(await page.getAttribute('.swap[data-r="elec"]', 'aria-pressed'), 'false');
      assert.equal(await page.isVisible('#elec-last'), false);
    });
  });
});

describe('keyboard and axe with the list and chart shown', () => {
  for (const colorScheme of ['light', 'dark']) {
    test(`axe-core finds nothing beyond the palette's own pairs (${colorScheme})`, async () => {
      await withPage({ context: { colorScheme } }, async ({ page }) => {
        await page.fill('#billed', '100');
        await page.click('#keepBill');
        await secondQuarter(page);
        await page.click('#keepBill');
        await openBook(page);
        await page.click('#bills .kshow');
        await page.locator('#bills li').nth(1).getByRole('button', { name: 'Delete' }).click();
        await page.click('.toggle[data-m="elec"]');
        await page.click('.swap[data-r="elec"]');
        assert.deepEqual(await axeFindingsBeyondPalette(page, colorScheme), []);
      });
    });
  }

  test('Keep, the row, Open and Delete answer to the keyboard in reading order', async () => {
    await withPage(async ({ page }) => {
      await page.focus('#keepBill');
      await page.keyboard.press('Enter');
      assert.equal(await text(page, 'keepStatus'), 'Bill kept.');
      await page.focus('#book > summary');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('#bills > li') !== null);
      const names = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('Tab');
        names.push(await page.evaluate(() => document.activeElement.textContent));
      }
      assert.deepEqual(names, ['2026-09-25 to 2026-10-28', 'Open', 'Delete']);
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Enter');
      assert.equal(await page.isVisible('#bills .kdetail'), true);
      const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.equal(ring, 'solid', 'a visible focus ring');
    });
  });
});
