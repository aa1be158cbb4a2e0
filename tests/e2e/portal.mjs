// A desktop settings portal for the program to ask: a private session bus with a
// stand-in portal (FAKE_PORTAL, tests/e2e/fake_portal.cpp) on it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WAIT_MS } from '../support/until.mjs';

export const FAKE_PORTAL = process.env.TALLIMORE_FAKE_PORTAL;

// The lines a child writes to `stream`, one at a time: the function returned resolves
// with the next line not yet taken, and fails when the child exits first or nothing
// comes within WAIT_MS.
function lineReader(child, stream, what) {
  const lines = [];
  let text = '';
  let exit = null;
  let wake = () => {};
  stream.on('data', (d) => {
    text += d;
    for (let at; (at = text.indexOf('\n')) >= 0; text = text.slice(at + 1))
      lines.push(text.slice(0, at));
    wake();
  });
  child.on('exit', (code) => {
    exit = code;
    wake();
  });
  return (awaited) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        wake = () => {};
        reject(new Error(`${what}: no ${awaited} within ${WAIT_MS} ms`));
      }, WAIT_MS);
      wake = () => {
        if (lines.length) resolve(lines.shift());
        else if (exit !== null) reject(new Error(`${what} exited (${exit}) before ${awaited}`));
        else return;
        clearTimeout(timer);
        wake = () => {};
      };
      wake();
    });
}

// A private session bus with a stand-in settings portal that reports `colorScheme`
// (0 no preference, 1 dark, 2 light). Returns the bus address and a stop function.
// The bus activates no services, so nothing else of the desktop joins in. A `held`
// portal answers only when told: `asked()` resolves once a read has come in, and
// `answer()` answers the reads held so far.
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

export async function startPortal(colorScheme, { held = false } = {}) {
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
    const address = await lineReader(bus, bus.stdout, 'dbus-daemon')('address');
    const portal = spawn(FAKE_PORTAL, [String(colorScheme), ...(held ? ['held'] : [])], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: [held ? 'pipe' : 'ignore', 'pipe', 'inherit'],
    });
    started.push(portal);
    const nextLine = lineReader(portal, portal.stdout, 'fake-portal');
    await nextLine('"ready"');
    const asked = () => nextLine('"asked"');
    const answer = () => portal.stdin.write('answer\n');
    return { address, stop, asked, answer };
  } catch (e) {
    await stop();
    throw e;
  }
}
