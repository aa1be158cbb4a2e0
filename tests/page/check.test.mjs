// The billed total against the estimate: the card's line and the breakdown's last line.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageSuite } from './browser.mjs';
import { assertBreakdownMatchesCard, readCard, setField, typeInto } from './card.mjs';

const { withPage } = pageSuite();

const checkLine = (page) => page.textContent('#checkOut');

describe('billed total', () => {
  // Each case: the text typed, the card's line, the breakdown's added line (null: none).
  const CASES = [
    [
      '112.36',
      'Your bill is $2.10 (1.9 %) more than the estimate',
      'Billed total: $112.36, $2.10 (1.9 %) more than the estimate',
    ],
    [
      '108',
      'Your bill is $2.26 (2.0 %) less than the estimate',
      'Billed total: $108.00, $2.26 (2.0 %) less than the estimate',
    ],
    ['110.26', 'Your bill matches the estimate', 'Billed total: $110.26, the same as the estimate'],
    [
      '110.264',
      'Your bill matches the estimate',
      'Billed total: $110.26, the same as the estimate',
    ],
    [
      '-5',
      'Your bill is $115.26 (104.5 %) less than the estimate',
      'Billed total: -$5.00, $115.26 (104.5 %) less than the estimate',
    ],
    ['1e300', 'The billed total is too large to compare.', null],
    ['', '', null],
    ['-', '', null],
    ['abc', '', null],
    ['1e400', '', null],
  ];
  test('the difference in dollars and per cent, on the card and at the end of the breakdown', async () => {
    await withPage(async ({ page }) => {
      const plain = await readCard(page);
      for (const [typed, card, line] of CASES) {
        await typeInto(page, '#billed', typed);
        assert.equal(await checkLine(page), card, JSON.stringify(typed));
        assert.equal(await page.locator('#checkOut').isVisible(), card !== '', typed);
        const now = await readCard(page);
        assert.equal(
          now.breakdown,
          line === null ? plain.breakdown : `${plain.breakdown}\n${line}`,
        );
        assert.deepEqual(
          { ...now, breakdown: '' },
          { ...plain, breakdown: '' },
          'the bill as it was',
        );
      }
    });
  });

  test('against an estimate of $0.00 the difference has no per cent', async () => {
    await withPage(async ({ page }) => {
      await page.click('#clear');
      for (const id of ['startE', 'startG']) await setField(page, id, '');
      await setField(page, 'billed', '5');
      assert.equal((await readCard(page)).total, '$0.00');
      assert.equal(await checkLine(page), 'Your bill is $5.00 more than the estimate');
    });
  });

  test('the line follows every edit of the estimate; with a split, the shares come after it', async () => {
    await withPage(async ({ page }) => {
      await setField(page, 'billed', '118.79');
      assert.equal(await checkLine(page), 'Your bill is $8.53 (7.7 %) more than the estimate');
      await setField(page, 'elec', '250');
      assert.equal(await checkLine(page), 'Your bill matches the estimate');
      await page.click('details.split > summary');
      await page.click('#addPerson');
      const card = await readCard(page);
      const lines = card.breakdown.split('\n');
      assertBreakdownMatchesCard({ ...card, breakdown: lines.slice(0, 15).join('\n') });
      assert.deepEqual(lines.slice(15), [
        'Billed total: $118.79, the same as the estimate',
        'Split by days present:',
        'Person 1: $118.79  (electricity 33 days, gas 32 days)',
      ]);
    });
  });
});
