// The document: structure, fixed texts, defaults, palette, layout rules and start-up state.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, PAGE_FILE_URL, PAGE_PATH } from './browser.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const rgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

describe('document structure and texts', () => {
  test('head: language, charset, viewport, title, web fonts', async () => {
    const { context, page } = await openPage(browser);
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name=viewport]').content,
      title: document.title,
      preconnect: document.querySelector('link[rel=preconnect]').href,
      fonts: document.querySelector('link[rel=stylesheet]').href,
      linkOrder: [...document.querySelectorAll('link')].map((l) => l.rel),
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
    });
    await context.close();
  });

  test('header, periods, meters, rates section and summary card', async () => {
    const { context, page, errors } = await openPage(browser);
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
        toggle: [m.querySelector('.top > .toggle').dataset.m, m.querySelector('.toggle').textContent],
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
        heads: [...document.querySelectorAll('thead th')].map((th) => [th.textContent, th.className]),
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
    ]);
    assert.equal(
      doc.note,
      'Hot water is charged twice: once for the water itself and once for heating it. Heating is split into tiers: ' +
        'the first 125 L per day of the gas & hot water period at the first-tier rate, and anything above that at ' +
        'the Water Heating Balance rate. Totals can differ from a real bill by a few cents because of rounding and ' +
        'the cents adjustment.',
    );
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the markup as shipped: empty badges, per-day line and body, $0.00 total', async () => {
    const { context, page } = await openPage(browser, { context: { javaScriptEnabled: false } });
    const shipped = await page.evaluate(() =>
      ['daysEOut', 'daysGOut', 'perday', 'lines', 'rates', 'total'].map((id) => document.getElementById(id).textContent),
    );
    assert.deepEqual(shipped, ['', '', '', '', '', '$0.00']);
    await context.close();
  });

  test('the script builds every text as text, never as markup', async () => {
    const source = await readFile(PAGE_PATH, 'utf8');
    const script = source.slice(source.lastIndexOf('<script>'));
    assert.doesNotMatch(script, /innerHTML|outerHTML|insertAdjacentHTML|document\.write|createContextualFragment/);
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
        meters: ['#m-elec', '#m-cw', '#m-hw'].map((s) => [cs(s).borderLeftColor, cs(s).borderLeftWidth, cs(s).borderLeftStyle]),
      };
    });
  const meters = [
    [rgb('#c9821b'), '3px', 'solid'],
    [rgb('#2d6fa8'), '3px', 'solid'],
    [rgb('#b8452f'), '3px', 'solid'],
  ];

  test('light and dark palettes; the meter colours stay in the dark', async () => {
    const { context, page } = await openPage(browser);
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
    await context.close();
  });

  test('badge styles, the warning badge, read-only fields and the focused number field', async () => {
    const { context, page } = await openPage(browser);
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
    await context.close();
  });

  // Selector, then the computed values that give the page its look.
  const TYPE_AND_SPACING = [
    ['body', { fontSize: '15px', lineHeight: '21.75px' }],
    ['.wrap', { maxWidth: '980px', paddingTop: '28px', paddingLeft: '18px', paddingBottom: '60px' }],
    ['h1', { fontSize: '24px', fontWeight: '600' }],
    ['header p', { fontSize: '14px' }],
    ['.grid', { columnGap: '20px', marginTop: '22px' }],
    ['.card', { borderTopWidth: '1px', borderTopLeftRadius: '12px', paddingTop: '18px', paddingLeft: '18px' }],
    ['.card + .card', { marginTop: '20px' }],
    ['.card h2', { fontSize: '13px', textTransform: 'uppercase', letterSpacing: '1.04px', fontWeight: '600' }],
    ['#daysEOut', { paddingTop: '2px', paddingLeft: '9px' }],
    ['#startE', { fontSize: '15px', fontWeight: '500', paddingTop: '8px', paddingLeft: '10px', borderTopLeftRadius: '8px' }],
    ['#elec', { fontSize: '16px', fontWeight: '500', paddingTop: '9px', paddingLeft: '11px', borderTopLeftRadius: '8px' }],
    ['#m-cw', { paddingTop: '10px', paddingBottom: '10px', paddingLeft: '14px', marginTop: '14px' }],
    ['.unit', { fontSize: '13px', fontWeight: '400' }],
    ['.toggle', { fontSize: '12px', paddingTop: '0px', borderTopWidth: '0px' }],
    ['.big', { borderTopLeftRadius: '10px', paddingTop: '14px', paddingLeft: '16px', marginBottom: '16px' }],
    ['.big .l', { fontSize: '13px' }],
    ['#total', { fontSize: '30px', fontWeight: '600' }],
    ['.charges', { fontSize: '13.5px' }],
    ['.charges th', { fontSize: '12px', fontWeight: '500', textAlign: 'left' }],
    ['.charges th.num', { textAlign: 'right', paddingLeft: '10px' }],
    ['#lines td', { paddingTop: '8px', paddingBottom: '8px', verticalAlign: 'top' }],
    ['#lines td.num', { textAlign: 'right', whiteSpace: 'nowrap', paddingLeft: '10px' }],
    ['#lines .sub', { fontSize: '12px' }],
    ['#lines .gstfree', { fontSize: '11px' }],
    ['.totals', { marginTop: '8px' }],
    ['.totals td', { paddingTop: '5px', paddingBottom: '5px' }],
    ['.totals .grand td', { fontSize: '20px', fontWeight: '600', borderTopWidth: '2px', paddingTop: '12px' }],
    ['.btns', { columnGap: '8px', marginTop: '14px', flexWrap: 'wrap' }],
    ['#clear', { fontSize: '13px', fontWeight: '500', paddingTop: '8px', paddingLeft: '14px', borderTopLeftRadius: '8px' }],
    ['.note', { fontSize: '12.5px', marginTop: '14px' }],
  ];

  test('type sizes, weights, paddings and radii', async () => {
    const { context, page } = await openPage(browser);
    const seen = await page.evaluate((table) => table.map(([selector, want]) => {
      const cs = getComputedStyle(document.querySelector(selector));
      return [selector, Object.fromEntries(Object.keys(want).map((k) => [k, cs[k]]))];
    }), TYPE_AND_SPACING);
    assert.deepEqual(seen, TYPE_AND_SPACING);
    await context.close();
  });

  test('two columns above 820 px, one column at 820 px and below', async () => {
    const { context, page } = await openPage(browser);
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
      assert.ok(b.left.width / b.summary.width > 1.09 && b.left.width / b.summary.width < 1.12, `${width}: 1.05 : 0.95`);
    }
    for (const width of [820, 500]) {
      await page.setViewportSize({ width, height: 860 });
      const b = await boxes();
      assert.ok(b.summary.top >= b.rates.bottom + 19, `${width}: summary under the rates section`);
      assert.equal(Math.round(b.summary.left), Math.round(b.left.left), `${width}: one column`);
      assert.ok(b.summary.right <= width, `${width}: nothing overflows`);
    }
    await context.close();
  });

  test('the summary card stays in view 16 px from the top while the page scrolls', async () => {
    const { context, page } = await openPage(browser, { context: { viewport: { width: 1120, height: 860 } } });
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
    await context.close();
  });

  test('at start the rates section is closed and no readings row shows', async () => {
    const { context, page } = await openPage(browser);
    assert.equal(await page.$eval('details', (d) => d.open), false);
    assert.equal(await page.locator('#rates').isVisible(), false);
    for (const key of ['elec', 'cw', 'hw']) {
      assert.equal(await page.locator(`#m-${key} .readings`).isVisible(), false, key);
      assert.equal(await page.locator(`#m-${key}`).getAttribute('class'), 'meter');
    }
    await page.$eval('#m-cw', (m) => m.classList.add('reading-mode'));
    assert.equal(await page.locator('#m-cw .readings').isVisible(), true);
    assert.equal(await page.locator('#m-elec .readings').isVisible(), false);
    await context.close();
  });

  test('offline: the web-font request is made, fails, and the page works with fallback fonts', async () => {
    const { context, page, errors } = await openPage(browser, { url: '' });
    const failed = [];
    page.on('requestfailed', (r) => failed.push(new URL(r.url()).host));
    await page.goto(PAGE_FILE_URL);
    await page.waitForLoadState('load');
    assert.ok(failed.includes('fonts.googleapis.com'));
    assert.equal(await page.textContent('#total'), '$110.26');
    const family = await page.$eval('#total', (e) => getComputedStyle(e).fontFamily);
    assert.match(family, /^"IBM Plex Mono", monospace$/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a font request that never answers holds up neither the first paint nor the page', async () => {
    const { context, page, errors } = await openPage(browser, { url: '' });
    await page.route(/^https:\/\/fonts\.googleapis\.com\//, () => {}); // held open, never answered
    await page.goto(PAGE_FILE_URL, { waitUntil: 'commit' });
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
    assert.equal(await page.textContent('#total'), '$110.26');
    await page.fill('#elec', '250');
    assert.equal(await page.textContent('#total'), '$118.79');
    await page.click('#clear');
    assert.equal(await page.textContent('#total'), '$54.90');
    await page.click('.toggle[data-m="hw"]');
    assert.equal(await page.textContent('.toggle[data-m="hw"]'), 'Enter usage directly');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('once the font stylesheet has arrived it applies to the screen', async () => {
    const { context, page } = await openPage(browser, { url: '' });
    await page.route(/^https:\/\/fonts\.googleapis\.com\//, (route) =>
      route.fulfill({ contentType: 'text/css', body: ':root { --font-sheet: arrived; }' }),
    );
    await page.goto(PAGE_FILE_URL);
    const seen = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--font-sheet'));
    assert.equal(seen.trim(), 'arrived');
    await context.close();
  });
});
