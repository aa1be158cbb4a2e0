// The document: structure, fixed texts, defaults, palette, layout rules and start-up state.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';
import { PAGE_FILE_URL, PAGE_PATH, pageSuite } from './browser.mjs';

const { withPage } = pageSuite();

const rgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

describe('document structure and texts', () => {
  test('head: language, charset, viewport, title, web fonts; one inline script and style', async () => {
    await withPage(async ({ page }) => {
      const head = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        charset: document.characterSet,
        viewport: document.querySelector('meta[name=viewport]').content,
        title: document.title,
        preconnect: document.querySelector('link[rel=preconnect]').href,
        fonts: document.querySelector('link[rel=stylesheet]').href,
        linkOrder: [...document.querySelectorAll('link')].map((l) => l.rel),
        scripts: [...document.scripts].map((script) => script.src),
        styles: document.querySelectorAll('style').length,
      }));
      assert.deepEqual(head, {
        lang: 'en',
        charset: 'UTF-8',
        viewport: 'width=device-width, initial-scale=1',
        title: 'Tallimore — Ostrelle',
        preconnect: 'https://fonts.googleapis.com/',
        fonts:
          'https://fonts.googleapis.com/css2?family=IBM+Plex+Sans:wght@400;500;600&family=IBM+Plex+Mono:wght@400;500&display=swap',
        linkOrder: ['preconnect', 'stylesheet'],
        scripts: [''],
        styles: 1,
      });
    });
  });

  test('header, periods, meters, rates section and summary card', async () => {
    await withPage(async ({ page }) => {
      const doc = await page.evaluate(() => {
        const $ = (s) => document.querySelector(s);
        const t = (s) => $(s).textContent;
        const periods = [...document.querySelectorAll('.card .period')].map((p) => ({
          title: p.querySelector('.ptitle').firstChild.nodeValue.trim(),
          badge: p.querySelector('.ptitle > .dcount:last-child').id,
          fields: [...p.querySelectorAll('.days input')].map((f) => [
            f.id,
            f.type,
            f.value,
            document.querySelector(`label[for="${f.id}"]`).textContent,
          ]),
        }));
        const meters = [...document.querySelectorAll('.meter')].map((m) => ({
          id: m.id,
          name: m.querySelector('.top > .name').textContent,
          unit: m.querySelector('.name > .unit').textContent,
          nameFor: m.querySelector('.name').htmlFor,
          toggle: [
            m.querySelector('.top > .toggle').dataset.m,
            m.querySelector('.toggle').textContent,
          ],
          order: [...m.children].map((c) => c.className || c.id),
          readings: [...m.querySelectorAll('.row.readings input')].map((f) => [
            f.id,
            f.type,
            f.value,
            f.hasAttribute('min'),
            f.hasAttribute('step'),
            document.querySelector(`label[for="${f.id}"]`).textContent,
          ]),
          usage: ((f) => [f.id, f.type, f.min, f.step, f.value])(m.querySelector(':scope > input')),
        }));
        return {
          h1: t('.wrap header h1'),
          intro: t('.wrap header p'),
          grid: !!$('.wrap .grid'),
          cardHeads: [...document.querySelectorAll('.card > h2')].map((h) => h.textContent),
          periods,
          meters,
          details: [$('details.card').open, t('details.card > summary')],
          ratesBox: [$('details #rates').className, $('#rates').childElementCount],
          reset: [t('details .btns > #resetRates'), $('#resetRates').className],
          bigLeft: [...document.querySelectorAll('.big .l')].map((l) => l.id || l.textContent),
          total: [$('.big #total').className],
          heads: [...document.querySelectorAll('thead th')].map((th) => [
            th.textContent,
            th.className,
          ]),
          lines: $('table #lines').tagName,
          totals: [...document.querySelectorAll('table.totals tr')].map((tr) => [
            tr.className,
            tr.cells[0].textContent,
            tr.cells[1].id,
            tr.cells[1].className,
          ]),
          gstNote: t('.totals .gstfree'),
          buttons: [...document.querySelectorAll('.summary .btns button')].map((b) => [
            b.id,
            b.className,
            b.textContent,
          ]),
          note: t('.note'),
        };
      });
      assert.equal(doc.h1, 'Tallimore');
      assert.equal(
        doc.intro,
        'Rates from Ostrelle Utilities Tax Invoice, 28 Oct 2026. Enter usage and the total updates as you type.',
      );
      assert.ok(doc.grid);
      assert.deepEqual(doc.cardHeads, ['Billing period', 'Usage']);
      assert.deepEqual(doc.periods, [
        {
          title: 'Electricity, cold water & service',
          badge: 'daysEOut',
          fields: [
            ['startE', 'date', '2026-09-25', 'Start date'],
            ['endE', 'date', '2026-10-28', 'End date'],
          ],
        },
        {
          title: 'Gas & hot water',
          badge: 'daysGOut',
          fields: [
            ['startG', 'date', '2026-09-24', 'Start date'],
            ['endG', 'date', '2026-10-26', 'End date'],
          ],
        },
      ]);
      const meter = (key, name, unit, prev, cur, usage) => ({
        id: `m-${key}`,
        name: `${name} ${unit}`,
        unit,
        nameFor: key,
        toggle: [key, 'Use meter readings'],
        order: ['top', 'row readings', key],
        readings: [
          [`${key}-prev`, 'number', prev, false, false, 'Previous reading'],
          [`${key}-cur`, 'number', cur, false, false, 'Current reading'],
        ],
        usage: [key, 'number', '0', 'any', usage],
      });
      assert.deepEqual(doc.meters, [
        meter('elec', 'Electricity', 'kWh', '86844', '87047', '203'),
        meter('cw', 'Cold water', 'litres', '1414145', '1417795', '3650'),
        meter('hw', 'Hot water', 'litres', '43720', '43720', '0'),
      ]);
      assert.deepEqual(doc.details, [false, 'Rates (edit if they change)']);
      assert.deepEqual(doc.ratesBox, ['rates', 10]);
      assert.deepEqual(doc.reset, ['Reset to invoice rates', 'b']);
      assert.deepEqual(doc.bigLeft, ['Estimated total (inc. GST)', 'perday']);
      assert.deepEqual(doc.total, ['v']);
      assert.deepEqual(doc.heads, [
        ['Charge', ''],
        ['Amount', 'num'],
      ]);
      assert.equal(doc.lines, 'TBODY');
      assert.deepEqual(doc.totals, [
        ['', 'Subtotal (ex GST)', 'sub', 'num'],
        ['', 'GST 10% (water is GST-free)', 'gst', 'num'],
        ['grand', 'Total', 'total2', 'num'],
      ]);
      assert.equal(doc.gstNote, '(water is GST-free)');
      assert.deepEqual(doc.buttons, [
        ['copy', 'b primary', 'Copy breakdown'],
        ['clear', 'b', 'Clear usage'],
        ['keepBill', 'b', 'Keep this bill'],
      ]);
      assert.equal(
        doc.note,
        'Hot water is charged twice: once for the water itself and once for heating it. Heating is split into tiers: ' +
          'the first 125 L per day of the gas & hot water period at the first-tier rate, and anything above that at ' +
          'the Water Heating Balance rate. Totals can differ from a real bill by a few cents because of rounding and ' +
          'the cents adjustment.',
      );
    });
  });

  test('the markup as shipped: empty badges, per-day line and body, $0.00 total', async () => {
    await withPage({ context: { javaScriptEnabled: false } }, async ({ page }) => {
      const shipped = await page.evaluate(() =>
        ['daysEOut', 'daysGOut', 'perday', 'lines', 'rates', 'total'].map(
          (id) => document.getElementById(id).textContent,
        ),
      );
      assert.deepEqual(shipped, ['', '', '', '', '', '$0.00']);
    });
  });

  test('the script builds every text as text, never as markup', async () => {
    const source = await readFile(PAGE_PATH, 'utf8');
    const script = source.slice(source.lastIndexOf('<script>'));
    assert.doesNotMatch(
      script,
      /innerHTML|outerHTML|insertAdjacentHTML|document\.write|createContextualFragment/,
    );
  });
});

describe('theme and layout', () => {
  const paint = (page) =>
    page.evaluate(() => {
      const cs = (s) => getComputedStyle(document.querySelector(s));
      return {
        bg: cs('body').backgroundColor,
        ink: cs('body').color,
        card: cs('.card').backgroundColor,
        line: cs('.card').borderTopColor,
        muted: cs('.card h2').color,
        accent: cs('#total').color,
        soft: cs('.big').backgroundColor,
        field: cs('#elec').backgroundColor,
        meters: ['#m-elec', '#m-cw', '#m-hw'].map((s) => [
          cs(s).borderLeftColor,
          cs(s).borderLeftWidth,
          cs(s).borderLeftStyle,
        ]),
      };
    });
  const meters = [
    [rgb('#c9821b'), '3px', 'solid'],
    [rgb('#2d6fa8'), '3px', 'solid'],
    [rgb('#b8452f'), '3px', 'solid'],
  ];

  test('light and dark palettes; the meter colours stay in the dark', async () => {
    await withPage(async ({ page }) => {
      assert.deepEqual(await paint(page), {
        bg: rgb('#f4f2ee'),
        ink: rgb('#1d1f22'),
        card: rgb('#fffdf9'),
        line: rgb('#e2ded6'),
        muted: rgb('#6b6f76'),
        accent: rgb('#0f6b5c'),
        soft: rgb('#e3f1ed'),
        field: rgb('#f4f2ee'),
        meters,
      });
      await page.emulateMedia({ colorScheme: 'dark' });
      assert.deepEqual(await paint(page), {
        bg: rgb('#141618'),
        ink: rgb('#ecebe8'),
        card: rgb('#1c1f22'),
        line: rgb('#2e3236'),
        muted: rgb('#9a9ea5'),
        accent: rgb('#4fc0a8'),
        soft: rgb('#1d3330'),
        field: rgb('#141618'),
        meters,
      });
    });
  });

  test('badge styles, the warning badge, read-only fields and the focused number field', async () => {
    await withPage(async ({ page }) => {
      await page.fill('#endE', '2026-01-01');
      const looks = await page.evaluate(() => {
        const cs = (s) => getComputedStyle(document.querySelector(s));
        document.getElementById('hw').readOnly = true;
        const good = cs('#daysGOut');
        const bad = cs('#daysEOut');
        return {
          good: [good.color, good.backgroundColor, good.whiteSpace, good.fontWeight, good.fontSize],
          bad: [bad.color, bad.borderTopColor, bad.borderTopWidth, bad.backgroundColor],
          readOnly: cs('#hw').opacity,
          editable: cs('#cw').opacity,
        };
      });
      assert.deepEqual(looks, {
        good: [rgb('#0f6b5c'), rgb('#e3f1ed'), 'nowrap', '600', '14px'],
        bad: [rgb('#b8452f'), rgb('#b8452f'), '1px', 'rgba(0, 0, 0, 0)'],
        readOnly: '0.7',
        editable: '1',
      });
      await page.focus('#cw');
      const focused = await page.$eval('#cw', (f) => {
        const s = getComputedStyle(f);
        return [s.outlineStyle, s.outlineWidth, s.outlineOffset, s.outlineColor, s.borderTopColor];
      });
      assert.deepEqual(focused, ['solid', '2px', '-1px', rgb('#0f6b5c'), 'rgba(0, 0, 0, 0)']);
    });
  });

  test('spacing as drawn: wrapper, grid, cards, meters, summary and its tables', async () => {
    await withPage({ context: { viewport: { width: 1400, height: 860 } } }, async ({ page }) => {
      const gaps = await page.evaluate(() => {
        const r = (s) => document.querySelector(s).getBoundingClientRect();
        const cards = [...document.querySelectorAll('.col > .card')].map((c) =>
          c.getBoundingClientRect(),
        );
        // The amount's own text, not its cell: the cell's padding is what keeps it clear.
        const clear = [...document.querySelectorAll('#lines tr')].map((tr) => {
          const text = document.createRange();
          text.selectNodeContents(tr.cells[1]);
          return text.getBoundingClientRect().left - tr.cells[0].getBoundingClientRect().right;
        });
        return {
          wrapper: [
            r('.wrap').width,
            r('.wrap').left,
            r('h1').top - r('.wrap').top,
            r('h1').left - r('.wrap').left,
          ],
          grid: [r('.grid').top - r('header').bottom, r('.summary').left - r('.col').right],
          cards: [
            cards[1].top - cards[0].bottom,
            cards[2].top - cards[1].bottom,
            r('.card h2').left - cards[0].left,
          ],
          meters: [r('#m-cw').top - r('#m-elec').bottom, r('#m-hw').top - r('#m-cw').bottom],
          summary: [
            r('.charges').top - r('.big').bottom,
            r('.totals').top - r('.charges').bottom,
            r('.summary .btns').top - r('.totals').bottom,
            r('#clear').left - r('#copy').right,
            r('.note').top - r('.summary .btns').bottom,
          ],
          amountsClear: Math.min(...clear),
        };
      });
      const round = (xs) => xs.map((x) => Math.round(x * 2) / 2);
      assert.deepEqual(round(gaps.wrapper), [980, 210, 28, 18], 'wrapper: width, centred, padding');
      assert.deepEqual(round(gaps.grid), [22, 20], 'grid: above, between the columns');
      assert.deepEqual(round(gaps.cards), [20, 20, 19], 'cards: between them, border and padding');
      assert.deepEqual(round(gaps.meters), [14, 14], 'between the meter blocks');
      assert.deepEqual(
        round(gaps.summary),
        [16, 8, 14, 8, 14],
        'summary: total block, tables, buttons, note',
      );
      assert.ok(gaps.amountsClear >= 10, `amounts ${gaps.amountsClear} px clear of the names`);
    });
  });

  test('two columns above 820 px, one column at 820 px and below', async () => {
    await withPage(async ({ page }) => {
      const boxes = () =>
        page.evaluate(() => {
          const r = (s) => document.querySelector(s).getBoundingClientRect();
          return { left: r('.grid > .col'), rates: r('details.card'), summary: r('.summary') };
        });
      for (const width of [1120, 821]) {
        await page.setViewportSize({ width, height: 860 });
        const b = await boxes();
        assert.ok(b.summary.left > b.left.right, `${width}: summary to the right`);
        assert.equal(Math.round(b.summary.top), Math.round(b.left.top), `${width}: tops aligned`);
        assert.ok(
          b.left.width / b.summary.width > 1.09 && b.left.width / b.summary.width < 1.12,
          `${width}: 1.05 : 0.95`,
        );
      }
      for (const width of [820, 500]) {
        await page.setViewportSize({ width, height: 860 });
        const b = await boxes();
        assert.ok(
          b.summary.top >= b.rates.bottom + 19,
          `${width}: summary under the rates section`,
        );
        assert.equal(Math.round(b.summary.left), Math.round(b.left.left), `${width}: one column`);
        assert.ok(b.summary.right <= width, `${width}: nothing overflows`);
      }
    });
  });

  test('the summary card stays in view 16 px from the top while the page scrolls', async () => {
    await withPage({ context: { viewport: { width: 1120, height: 860 } } }, async ({ page }) => {
      await page.click('details > summary'); // a left column taller than the summary card
      const tops = await page.evaluate(async () => {
        const card = document.querySelector('.summary');
        const out = [];
        for (const y of [0, 150]) {
          window.scrollTo(0, y);
          await new Promise(requestAnimationFrame);
          out.push(Math.round(card.getBoundingClientRect().top));
        }
        return out;
      });
      assert.ok(tops[0] > 16);
      assert.equal(tops[1], 16);
      assert.equal(await page.$eval('.summary', (c) => getComputedStyle(c).position), 'sticky');
    });
  });

  test('at start the rates section is closed and no readings row shows', async () => {
    await withPage(async ({ page }) => {
      assert.equal(await page.$eval('details', (d) => d.open), false);
      assert.equal(await page.locator('#rates').isVisible(), false);
      for (const key of ['elec', 'cw', 'hw']) {
        assert.equal(await page.locator(`#m-${key} .readings`).isVisible(), false, key);
        assert.equal(await page.locator(`#m-${key}`).getAttribute('class'), 'meter');
      }
      await page.$eval('#m-cw', (m) => m.classList.add('reading-mode'));
      assert.equal(await page.locator('#m-cw .readings').isVisible(), true);
      assert.equal(await page.locator('#m-elec .readings').isVisible(), false);
    });
  });

  test('offline: the web-font request is made, fails, and the page works with fallback fonts', async () => {
    await withPage({ url: '' }, async ({ page }) => {
      const failed = [];
      page.on('requestfailed', (r) => failed.push(new URL(r.url()).host));
      await page.goto(PAGE_FILE_URL);
      await page.waitForLoadState('load');
      assert.ok(failed.includes('fonts.googleapis.com'));
      assert.equal(await page.textContent('#total'), '$110.26');
      const family = await page.$eval('#total', (e) => getComputedStyle(e).fontFamily);
      assert.match(family, /^"IBM Plex Mono", monospace$/);
    });
  });

  test('a font request that never answers holds up neither the first paint nor the page', async () => {
    await withPage({ url: '' }, async ({ page }) => {
      await page.route(/^https:\/\/fonts\.googleapis\.com\//, () => {}); // held open, never answered
      await page.goto(PAGE_FILE_URL, { waitUntil: 'commit' });
      await page.waitForFunction(
        () => performance.getEntriesByName('first-contentful-paint').length > 0,
      );
      assert.equal(await page.textContent('#total'), '$110.26');
      await page.fill('#elec', '250');
      assert.equal(await page.textContent('#total'), '$118.79');
      await page.click('#clear');
      assert.equal(await page.textContent('#total'), '$54.90');
      await page.click('.toggle[data-m="hw"]');
      assert.equal(await page.textContent('.toggle[data-m="hw"]'), 'Enter usage directly');
    });
  });

  test('once the font stylesheet has arrived it applies to the screen', async () => {
    await withPage({ url: '' }, async ({ page }) => {
      await page.route(/^https:\/\/fonts\.googleapis\.com\//, (route) =>
        route.fulfill({ contentType: 'text/css', body: ':root { --font-sheet: arrived; }' }),
      );
      await page.goto(PAGE_FILE_URL);
      const seen = await page.evaluate(() =>
        getComputedStyle(document.documentElement).getPropertyValue('--font-sheet'),
      );
      assert.equal(seen.trim(), 'arrived');
    });
  });
});
