// Waiting on evidence: the tests poll for what they expect instead of sleeping for a
// while and hoping it happened.

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a test waits for the program or a tool to show an outcome, unless it says:
// long enough for a machine with every core busy; a test that passes never waits it out.
export const WAIT_MS = 60000;

/**
 * Polls `probe` (sync or async) until it returns something truthy and resolves to that
 * value; fails with `what` once `timeout` ms have passed, naming what the probe gave last.
 * A probe that throws counts as not yet, and its last error is named in the failure (an
 * assertion's message says what was seen).
 */
export async function until(what, probe, timeout = WAIT_MS, interval = 50) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
      last = `it gave ${JSON.stringify(value) ?? String(value)}`;
    } catch (e) {
      last = `last error: ${e.message ?? e}`;
    }
    if (Date.now() > end)
      throw new Error(`timed out after ${timeout} ms waiting for ${what} (${last})`);
    await sleep(interval);
  }
}
