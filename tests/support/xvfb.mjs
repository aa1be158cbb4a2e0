// A private Xvfb display for the tests and benchmarks that need X. -displayfd lets the
// server pick a free display number itself, so runs side by side never race for one.
import { spawn } from 'node:child_process';
import { WAIT_MS } from './until.mjs';

// Starts the server; resolves once it accepts clients, with its display name (":N") and
// stop(), which ends it and waits for that. Rejects, leaving nothing running, when
// Xvfb cannot be started, exits early or stays silent for `timeoutMs`.
export function startXvfb({ width = 1280, height = 1024, timeoutMs = WAIT_MS } = {}) {
  const server = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
  );
  const ended = new Promise((resolve) => server.once('close', resolve));
  const stop = async () => {
    if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
    await ended;
  };
  let log = '';
  server.stderr.on('data', (d) => (log += d));
  return new Promise((resolve, reject) => {
    const fail = (why) => {
      clearTimeout(timer);
      stop().then(() => reject(new Error(`Xvfb ${why}${log ? `:\n${log}` : ''}`)));
    };
    const timer = setTimeout(
      () => fail(`gave no display number within ${timeoutMs} ms`),
      timeoutMs,
    );
    server.on('error', (e) => fail(`could not be started (${e.message})`));
    server.on('exit', (code, signal) => fail(`exited early (${signal ?? code})`));
    let text = '';
    server.stdio[3].on('data', (d) => {
      text += d;
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      server.removeAllListeners('exit');
      resolve({ display: `:${text.trim()}`, stop });
    });
  });
}
