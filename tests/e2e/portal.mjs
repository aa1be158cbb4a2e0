// A desktop settings portal for the program to ask: a private session bus with a
// stand-in portal (FAKE_PORTAL, tests/e2e/fake_portal.cpp) on it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WAIT_MS } from '../support/until.mjs';

export const FAKE_PORTAL = process.env.TALLIMORE_FAKE_PORTAL;

// Reads the first line a child writes to `stream`.
function firstLine(child, stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), WAIT_MS);
    stream.on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.slice(0, text.indexOf('\n')));
      }
    });
    child.on('exit', (code) => reject(new Error(`${what} exited (${code})`)));
  });
}

// A private session bus with a stand-in settings portal that reports `colorScheme`
// (0 no preference, 1 dark, 2 light). Returns the bus address and a stop function.
// The bus activates no services, so nothing else of the desktop joins in.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${tmpdir()}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

export async function startPortal(colorScheme) {
  const dir = mkdtempSync(join(tmpdir(), 'tallimore-bus-'));
  const started = [];
  // Ends what has started, the portal before its bus; a start that fails ends it too.
  const stop = async () => {
    for (const p of started.reverse()) {
      if (p.exitCode !== null || p.signalCode !== null) continue;
      const gone = new Promise((r) => p.on('exit', r));
      p.kill('SIGTERM');
      await gone;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    writeFileSync(join(dir, 'bus.conf'), BUS_CONFIG);
    const bus = spawn(
      'dbus-daemon',
      [`--config-file=${join(dir, 'bus.conf')}`, '--nofork', '--nopidfile', '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'] },
    );
    started.push(bus);
    const address = await firstLine(bus, bus.stdout, 'dbus-daemon');
    const portal = spawn(FAKE_PORTAL, [String(colorScheme)], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    started.push(portal);
    await firstLine(portal, portal.stdout, 'fake-portal');
    return { address, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}
