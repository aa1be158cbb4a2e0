// The usage card's controls: meter readings, Clear usage, and Copy breakdown.

function syncReadings(key) {
  if (!$('m-' + key).classList.contains('reading-mode')) return;
  $(key).value = String(readingsUsage($(key + '-prev').value, $(key + '-cur').value));
}

function toggleMeter(event) {
  const button = event.currentTarget;
  const key = button.dataset.m;
  const on = $('m-' + key).classList.toggle('reading-mode');
  $(key).readOnly = on;
  button.textContent = on ? 'Enter usage directly' : 'Use meter readings';
  button.setAttribute('aria-pressed', String(on));
  calc();
}

function clearUsage() {
  for (const id of USAGE_FIELDS) $(id).value = '';
  calc();
}

const COPY_CAPTION = 'Copy breakdown';

// Each click shows its own answer and restores the caption 1600 ms after that answer.
async function copyBreakdown() {
  let caption = 'Copied ✓';
  try {
    await navigator.clipboard.writeText(breakdownNow());
  } catch (e) {
    caption = 'Copy not allowed here';
  }
  $('copy').textContent = caption;
  $('copyStatus').textContent = caption;
  setTimeout(() => {
    $('copy').textContent = COPY_CAPTION;
    $('copyStatus').textContent = '';
  }, 1600);
}
