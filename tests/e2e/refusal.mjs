// A start refused with the write message: what the tests of refused data folders expect.
import assert from 'node:assert/strict';
import { findWindows, closeWindow } from '../support/x.mjs';

// Expects the write message naming `folder`, dismisses it and checks the clean end.
export async function expectRefusal(app, env, folder) {
  const text = JSON.parse((await app.waitFor(/^message (.*)$/))[1]);
  assert.equal(text, `Could not write app files to ${folder}`);
  const [dialog] = await findWindows(env);
  await closeWindow(env, dialog);
  assert.deepEqual(await app.exit(), { code: 0, signal: null });
  assert.ok(!app.lines.some((l) => l.startsWith('loaded ')), 'a page was loaded');
}
