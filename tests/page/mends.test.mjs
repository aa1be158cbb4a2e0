// One click mends a doubtful entry: the marks' buttons, the card's line of doubtful entries
// and what a click on either does; typed as a person types.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { readCard, storedItem, typeInto } from './card.mjs';

const { withPage } = pageSuite();

// Resolves once the page has run the task it queues after a key.
const settled = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
const mends = (page, id) => page.locator(`#${id} .mend`).allTextContents();
const doubtLine = (page) =>
  page.evaluate(() => {
    const line = document.getElementById('doubtOut');
    return line === null || line.hidden ? null : line.textContent;
  });
const stored = async (page, key) => JSON.parse(await storedItem(page, key));

describe('mending a doubtful entry', () => {
  test('"203,5": the card says so, "Use 203.5" puts it in the field as if typed, and all of it goes', async () => {
    await withPage(async ({ page }) => {
      await typeInto(page, '#elec', '203,5');
      await settled(page);
      assert.deepEqual(await mends(page, 'elec-mark'), ['Use 203.5', 'Use 2035']);
      assert.equal(await doubtLine(page), 'Includes a doubtful entry: Electricity 2035 kWh');
      assert.equal(
        (await readCard(page)).amounts[0],
        '$335.78',
        'the total is what the field holds',
      );
      await page.click('#elec-mark .mend >> text=Use 203.5');
      await settled(page);
      assert.equal(await page.inputValue('#elec'), '203.5');
      assert.equal((await readCard(page)).amounts[0], '$33.58');
      assert.equal(await page.locator('#elec-mark').isVisible(), false);
      assert.equal(await page.getAttribute('#elec', 'aria-invalid'), null);
      assert.equal(await doubtLine(page), null);
      assert.equal((await stored(page, 'ostrelle-entries')).fields.elec, '203.5');
      // The field's own undo has the mend, as it has a typed edit.
      await page.keyboard.press('Control+z');
      await settled(page);
      assert.equal(await page.inputValue('#elec'), '2035');
    });
  });

  test('a reading of "87,047" offers the thousands first; the other reading mends as well', async () => {
    await withPage(async ({ page }) => {
      await page.click('.toggle[data-m="elec"]');
      await typeInto(page, '#elec-cur', '87,047');
      await settled(page);
      assert.deepEqual(await mends(page, 'elec-cur-mark'), ['Use 87047', 'Use 87.047']);
      assert.equal(
        await page.locator('#elec-cur-mark').evaluate((m) => m.firstChild.data),
        '87047 is used; the comma is read as a thousands separator.',
      );
      assert.equal(
        await doubtLine(page),
        'Includes a doubtful entry: Electricity current reading 87047',
      );
      await page.click('#elec-cur-mark .mend >> text=Use 87047');
      await settled(page);
      assert.equal(await page.inputValue('#elec-cur'), '87047');
      assert.equal(await page.inputValue('#elec'), '203');
      assert.equal(await doubtLine(page), null);
    });
  });

  test('a rate typed in cents: the card offers it in dollars; a click on the entry goes to its field', async () => {
    await withPage(async ({ page }) => {
      await page.click('details > summary');
      await typeInto(page, '#rates input[data-k="elec"]', '18.7');
      await settled(page);
      assert.equal(
        await doubtLine(page),
        'Includes a doubtful entry: Electricity 18.7 $/kWhUse 0.187',
      );
      await typeInto(page, '#cw', '1 234');
      await settled(page);
      assert.equal(
        await doubtLine(page),
        'Includes 2 doubtful entries: Cold water 1234 L, Electricity 18.7 $/kWhUse 0.187',
      );
      // Closed, the rates open again to let the entry be reached; Enter on it focuses the field.
      await page.click('details > summary');
      await page.focus('#doubtOut .go >> text=Electricity 18.7 $/kWh');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.k), 'elec');
      await page.click('#doubtOut .mend');
      await settled(page);
      assert.equal(await page.inputValue('#rates input[data-k="elec"]'), '0.187');
      assert.equal((await stored(page, 'ostrelle-rates')).elec, 0.187);
      assert.equal(await page.locator('#rate-elec-mark').isVisible(), false);
      assert.equal(await doubtLine(page), 'Includes a doubtful entry: Cold water 1234 L');
      await page.click('#cw-mark .mend');
      await settled(page);
      assert.equal(await doubtLine(page), null);
    });
  });

  test('entries that plainly mean one number offer nothing', async () => {
    await withPage(async ({ page }) => {
      for (const [field, text] of [
        ['#elec', '-'],
        ['#elec', '1.5.2'],
        ['#cw', '13.595'],
      ]) {
        await typeInto(page, field, text);
        await settled(page);
        assert.equal(await page.locator('.mark .mend').count(), 0, text);
        assert.equal(await doubtLine(page), null, text);
      }
    });
  });
});
