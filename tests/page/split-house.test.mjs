// The split as a share house uses it, in the engine: move dates typed as a person types them
// with the day fields following, the people limit, restoring the most people, the marks on a
// person's fields, a bill in credit and what the card and the breakdown list.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { addPerson, openSplit, readCard, reloadWhenStored, setField } from './card.mjs';

const { withPage } = pageSuite();

const KEY = 'ostrelle-entries';
const LIMIT = 12;
const LIMIT_TEXT = 'bill is shared by 12 people at most';

const person = (page, n) => page.getByRole('group', { name: `Person ${n}`, exact: true });

// A person's two day fields and the captions of their boxes.
const days = (row) =>
  row
    .locator('.present')
    .evaluateAll((cells) =>
      cells.map((c) => [
        c.querySelector('input[type="number"]').value,
        c.querySelector('.all').textContent,
      ]),
    );

const shareDetails = (page) =>
  page.$$eval('#shareLines tr', (rows) =>
    rows.map((tr) => tr.cells[0].querySelector('.sub').textContent),
  );

const limitState = (page) =>
  page.evaluate(() => {
    const add = document.getElementById('addPerson');
    const line = document.getElementById('peopleLimit');
    return {
      people: document.querySelectorAll('.person').length,
      disabled: add.disabled,
      describedBy: add.getAttribute('aria-describedby'),
      line: line.checkVisibility() ? line.textContent : null,
    };
  });

// Clicks "Add person" through the page's own handler until the list holds `count` people.
const addPeopleUpTo = (page, count) =>
  page.evaluate((n) => {
    while (document.querySelectorAll('.person').length < n)
      document.getElementById('addPerson').click();
  }, count);

describe('moved in and out by date', () => {
  test('dates typed as a person types: the days follow them; typed days win', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, 'Ben');
      const ben = person(page, 1);
      assert.deepEqual(await days(ben), [
        ['33', 'all'],
        ['32', 'all'],
      ]);
      await ben.getByLabel('Moved out').pressSequentially('10122026');
      assert.equal(await ben.getByLabel('Moved out').inputValue(), '2026-10-12');
      assert.deepEqual(await days(ben), [
        ['17', 'by dates'],
        ['18', 'by dates'],
      ]);
      await ben.getByLabel('Moved in').pressSequentially('10012026');
      assert.deepEqual(await shareDetails(page), ['electricity 11 days, gas 11 days']);

      // Typed over, the electricity days stay as typed while the gas days follow the dates.
      await ben.getByRole('checkbox').first().uncheck();
      await ben.getByLabel('Electricity days').fill('');
      await ben.getByLabel('Electricity days').pressSequentially('5');
      await ben.getByLabel('Moved out').press('ArrowRight');
      await ben.getByLabel('Moved out').pressSequentially('20');
      assert.equal(await ben.getByLabel('Moved out').inputValue(), '2026-10-20');
      assert.deepEqual(await shareDetails(page), ['electricity 5 days, gas 19 days']);

      // The period's own dates move the followed days too.
      await setField(page, 'startG', '2026-10-10');
      assert.deepEqual(await days(ben), [
        ['5', 'by dates'],
        ['10', 'by dates'],
      ]);
      // With the dates cleared, the box is the whole period's again.
      await ben.getByLabel('Moved in').fill('');
      await ben.getByLabel('Moved out').fill('');
      assert.deepEqual(await days(ben), [
        ['5', 'all'],
        ['16', 'all'],
      ]);
    });
  });
});

describe('by keyboard alone', () => {
  test('from the name: counts as by its key, then the move dates typed in turn', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, 'Dev & Eli');
      const row = person(page, 1);
      const focused = () =>
        page.evaluate(() => document.activeElement.labels?.[0]?.textContent ?? null);
      assert.equal(await focused(), 'Name', 'a new person starts at the name');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Counts as');
      await page.keyboard.press('2');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Moved in');
      await page.keyboard.type('10052026');
      // Tab steps through the date's own parts (month, day, year) before it leaves.
      for (let parts = 3; parts > 0 && (await focused()) === 'Moved in'; parts--)
        await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Moved out');
      await page.keyboard.type('10202026');
      assert.deepEqual(
        [
          await row.getByLabel('Counts as').inputValue(),
          await row.getByLabel('Moved in').inputValue(),
          await row.getByLabel('Moved out').inputValue(),
        ],
        ['2', '2026-10-05', '2026-10-20'],
      );
      assert.deepEqual(await shareDetails(page), ['electricity 15 days, gas 15 days, counts as 2']);
    });
  });
});

describe('the people limit', () => {
  test('the add button stops at the limit and says why; a remove frees it', async () => {
    await withPage(async ({ page }) => {
      await openSplit(page);
      await addPeopleUpTo(page, LIMIT - 1);
      assert.deepEqual(await limitState(page), {
        people: LIMIT - 1,
        disabled: false,
        describedBy: null,
        line: null,
      });
      await page.click('#addPerson');
      const full = {
        people: LIMIT,
        disabled: true,
        describedBy: 'peopleLimit',
        line: `A ${LIMIT_TEXT}: remove one to add another.`,
      };
      assert.deepEqual(await limitState(page), full);
      await page.evaluate(() => document.getElementById('addPerson').click());
      assert.deepEqual(await limitState(page), full, 'a click on the disabled button adds no one');
      await person(page, 3).getByRole('button', { name: 'Remove' }).click();
      assert.deepEqual(await limitState(page), {
        people: LIMIT - 1,
        disabled: false,
        describedBy: null,
        line: null,
      });
    });
  });

  test('restore brings back the most people with their dates and counts as; a longer list says what it left out', async () => {
    await withPage(async ({ page }) => {
      await openSplit(page);
      await addPeopleUpTo(page, LIMIT);
      await person(page, 1).getByLabel('Moved in').fill('2026-10-05');
      await person(page, LIMIT).getByLabel('Counts as').selectOption('3');
      const before = (await readCard(page)).breakdown;
      assert.match(before, /^Person 12: .*counts as 3\)$/m);

      await reloadWhenStored(page);
      await page.click('#restoreEntries');
      assert.equal((await readCard(page)).breakdown, before);
      await openSplit(page);
      assert.equal((await limitState(page)).line, `A ${LIMIT_TEXT}: remove one to add another.`);
      assert.equal(await person(page, 1).getByLabel('Moved in').inputValue(), '2026-10-05');

      // A stored list longer than the limit (from an earlier version, say). The page would
      // write its own entries again on the way out: it is made to forget them.
      await page.evaluate((key) => {
        const entries = JSON.parse(localStorage.getItem(key));
        for (const name of ['Xan', 'Yul', 'Zed']) entries.people.push({ name });
        localStorage.setItem(key, JSON.stringify(entries));
        stored.written.clear();
      }, KEY);
      await reloadWhenStored(page);
      await page.click('#restoreEntries');
      assert.deepEqual(await limitState(page), {
        people: LIMIT,
        disabled: true,
        describedBy: 'peopleLimit',
        line: `Restored the first 12 of the 15 people stored: a ${LIMIT_TEXT}.`,
      });
      assert.equal(
        await page.$eval('details.split', (d) => d.open),
        true,
        'shown where it is said',
      );
      await page.click('#restoreEntries'); // undo
      assert.deepEqual(await limitState(page), {
        people: 0,
        disabled: false,
        describedBy: null,
        line: null,
      });
    });
  });
});

describe('marks on a person', () => {
  test('days typed beyond their period are marked and count as the period; a move-out before the move-in is marked', async () => {
    await withPage(async ({ page }) => {
      await setField(page, 'startE', '2026-10-28');
      await setField(page, 'endE', '2027-01-27');
      await addPerson(page, 'Ana', { E: 200 });
      const ana = person(page, 1);
      const field = ana.getByLabel('Electricity days');
      const id = await field.getAttribute('id');
      const mark = page.locator(`#${id}-mark`);
      assert.equal(await mark.textContent(), "More than the period's 91 days: this counts as 91.");
      assert.equal(await mark.isVisible(), true);
      assert.equal(await field.getAttribute('aria-invalid'), 'true');
      assert.equal(await field.getAttribute('aria-describedby'), `${id}-mark`);
      assert.deepEqual(await shareDetails(page), ['electricity 91 days, gas 32 days']);
      await ana.getByRole('checkbox').first().check();
      assert.equal(await mark.isVisible(), false, 'following the dates, nothing to mark');
      assert.equal(await field.getAttribute('aria-invalid'), null);

      await ana.getByLabel('Moved in').fill('2026-10-10');
      await ana.getByLabel('Moved out').fill('2026-10-01');
      const moveOut = await ana.getByLabel('Moved out').getAttribute('id');
      assert.equal(
        await page.textContent(`#${moveOut}-mark`),
        'Moved out before moving in: no days count.',
      );
      for (const caption of ['Moved in', 'Moved out'])
        assert.equal(
          await ana.getByLabel(caption).getAttribute('aria-describedby'),
          `${moveOut}-mark`,
        );
      assert.equal(
        await page.textContent('#splitWhy'),
        'No split: no one was present in the electricity, cold water & service period.',
      );
    });
  });
});

describe('a bill in credit', () => {
  test('the shares are negative, in whole cents, and add up to the total', async () => {
    await withPage(async ({ page }) => {
      await setField(page, 'elec', '-2000');
      await addPerson(page, 'Ana');
      await addPerson(page, 'Ben', { E: 10 });
      await addPerson(page, 'Cleo');
      const card = await readCard(page);
      assert.equal(card.total, '-$289.59');
      assert.equal(await page.textContent('#splitWhy'), '');
      const amounts = await page.$$eval('#shareLines tr', (rows) =>
        rows.map((tr) => tr.cells[1].textContent),
      );
      const cents = amounts.map((a) => Math.round(Number(a.replace('$', '')) * 100));
      assert.ok(
        cents.every((c) => c < 0),
        amounts.join(' '),
      );
      assert.equal(
        cents.reduce((a, b) => a + b, 0),
        -28959,
      );
    });
  });
});

describe('what the card and the breakdown list', () => {
  test('each person with their days in each period and what they count as, then their share', async () => {
    await withPage(async ({ page }) => {
      await addPerson(page, 'Ana');
      await addPerson(page, 'Ben');
      await person(page, 2).getByLabel('Moved out').fill('2026-10-12');
      await addPerson(page, 'Dev & Eli');
      await person(page, 3).getByLabel('Counts as').selectOption('2');
      const lines = (await readCard(page)).breakdown.split('\n').slice(15);
      assert.deepEqual(lines, [
        'Split by days present:',
        'Ana: $31.33  (electricity 33 days, gas 32 days)',
        'Ben: $16.26  (electricity 17 days, gas 18 days)',
        'Dev & Eli: $62.67  (electricity 33 days, gas 32 days, counts as 2)',
      ]);
      assert.deepEqual(
        await shareDetails(page),
        lines.slice(1).map((l) => /\((.*)\)$/.exec(l)[1]),
      );
    });
  });
});
