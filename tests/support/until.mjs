// Waiting on evidence: the tests poll for what they expect instead of sleeping for a
// while and hoping it happened.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a test waits for the program or a tool to show an outcome, unless it says.
export const WAIT_MS = 20000;

/**
 * Polls `probe` (sync or async) until it returns something truthy and resolves to that
 * value; fails with `what` once `timeout` ms have passed. A probe that throws counts as
 * not yet, and its last error is named in the failure.
 */
export async function until(what, probe, timeout = 30000, interval = 50) {
  const end = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > end) {
      const why = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${why}`);
    }
    await sleep(interval);
  }
}
