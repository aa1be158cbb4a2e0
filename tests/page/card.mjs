// Small readers and writers for the calculator page, shared by the page tests.

/** Sets a field's text and fires "input" then "change", as an edit by the user does. */
export function setField(page, id, value) {
  return page.evaluate(
    ([fieldId, text]) => {
      const field = document.getElementById(fieldId);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [id, value],
  );
}

/** Replaces a field's text by typing, key by key, as a user would (text the field refuses is dropped). */
export async function typeInto(page, selector, text) {
  await page.fill(selector, '');
  await page.click(selector);
  await page.keyboard.type(text);
}

/** Everything the summary card and the badges show, plus the breakdown text. */
export function readCard(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const rows = [...document.querySelectorAll('#lines > tr')].map((tr) => {
      const name = tr.cells[0];
      return {
        name: name.firstChild.nodeValue,
        gstFree: name.querySelector('.gstfree')?.textContent ?? null,
        detail: name.querySelector('.sub').textContent,
        amount: tr.cells[1].textContent,
      };
    });
    return {
      daysE: text('daysEOut'),
      daysEBad: document.getElementById('daysEOut').classList.contains('bad'),
      daysG: text('daysGOut'),
      daysGBad: document.getElementById('daysGOut').classList.contains('bad'),
      rows,
      amounts: rows.map((r) => r.amount),
      details: rows.map((r) => r.detail),
      sub: text('sub'),
      gst: text('gst'),
      total: text('total'),
      total2: text('total2'),
      perday: text('perday'),
      lastText: lastText, // eslint-disable-line no-undef
    };
  });
}

/** The breakdown text that the card and the fields call for, built from what the page shows. */
export function breakdownFromCard(page) {
  return page.evaluate(() => {
    const v = (id) => document.getElementById(id).value;
    const count = (badge) => {
      const m = /^(\d+) days?$/.exec(document.getElementById(badge).textContent);
      return m ? m[1] : '0';
    };
    const lines = [...document.querySelectorAll('#lines > tr')].map(
      (tr) =>
        `${tr.cells[0].firstChild.nodeValue}: ${tr.cells[1].textContent}  (${tr.cells[0].querySelector('.sub').textContent})`,
    );
    return [
      `Electricity/service period: ${v('startE')} to ${v('endE')} (${count('daysEOut')} days)`,
      `Gas/hot water period: ${v('startG')} to ${v('endG')} (${count('daysGOut')} days)`,
      '',
      ...lines,
      `Subtotal (ex GST): ${document.getElementById('sub').textContent}`,
      `GST: ${document.getElementById('gst').textContent}`,
      `TOTAL: ${document.getElementById('total2').textContent}`,
    ].join('\n');
  });
}

/** The whole visible text of the page with every field's text, for checks that no NaN or Infinity shows. */
export function visibleText(page) {
  return page.evaluate(() =>
    [document.body.innerText, ...[...document.querySelectorAll('input')].map((f) => f.value)].join('\n'),
  );
}
