// Folders the program cannot write: the message dialog, and no window.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import * as e2e from './lib.mjs';

// What every blocked start must do: name the page folder in the write message, end with
// status 0 once Return dismisses it, and never make a view. `inspect` sees the dialog.
async function expectWriteMessage(home, app, inspect = async () => {}, folder = 'app') {
  const text = JSON.parse((await app.waitFor(/^message (.*)$/))[1]);
  assert.equal(text, `Could not write app files to ${join(home.app, folder)}`);
  const [dialog] = await e2e.findWindows(home.env);
  await inspect(dialog);
  // Return presses OK. With no window manager to give it the keyboard focus, the test
  // does, and waits until the server has moved it there: the dialog then reads the
  // focus change before the key.
  await e2e.tool('xdotool', ['windowfocus', '--sync', String(dialog)], home.env);
  await e2e.tool('xdotool', ['key', 'Return'], home.env);
  assert.deepEqual(await app.exit(), { code: 0, signal: null });
  assert.ok(!app.lines.some((l) => l.startsWith('profile ')), 'a web view was created');
}

describe('page folder blocked by a file', () => {
  const shared = e2e.sharedScreenAndHome({
    setup: ({ home }) => {
      mkdirSync(home.app, { recursive: true });
      writeFileSync(join(home.app, 'app'), 'not a folder');
    },
  });

  it('shows the write message in a modal warning titled "Tallimore" and opens no main window', async () => {
    const { home } = shared;
    await e2e.withProgram(
      home,
      async (app) => {
        await expectWriteMessage(home, app, async (dialog) => {
          assert.match(
            await e2e.property(home.env, dialog, '_NET_WM_WINDOW_TYPE'),
            /_NET_WM_WINDOW_TYPE_DIALOG/,
          );
          assert.match(
            await e2e.property(home.env, dialog, '_NET_WM_STATE'),
            /_NET_WM_STATE_MODAL/,
          );
          const g = await e2e.geometry(home.env, dialog);
          assert.ok(g.width < 1120 && g.height < 860, `dialog is ${g.width}x${g.height}`);
        });
        assert.ok(!existsSync(join(home.app, 'webview')), 'the engine made a profile');
      },
      e2e.startProbe,
    );
  });
});

describe('Tallimore folder read-only, with no lock file yet', () => {
  const shared = e2e.sharedScreenAndHome({
    setup: ({ home }) => mkdirSync(join(home.app, 'app'), { recursive: true, mode: 0o700 }),
  });

  // The folder is made read-only, the page folder inside it staying writable. Root
  // writes anywhere, so there it is read-only by a mount of its own (in a private mount
  // namespace); any other account is kept out by the permission bits.
  const asRoot = process.getuid() === 0;
  // A chroot's root is no mount point, so no mount namespace of its own can be made there.
  const noNamespace =
    asRoot && spawnSync('unshare', ['-m', 'true']).status !== 0
      ? 'root cannot make a mount namespace here (unshare -m fails, as in a chroot)'
      : false;
  const readOnlyFolder = (h) => {
    if (!asRoot) {
      chmodSync(h.app, 0o500);
      return e2e.startProbe(h);
    }
    const script =
      'mount --bind "$1" "$1" && mount --bind "$1/app" "$1/app" && ' +
      'mount -o remount,bind,ro "$1" && exec "$0"';
    return {
      app: new e2e.App('unshare', h.env, { args: ['-m', 'sh', '-c', script, e2e.PROBE, h.app] }),
    };
  };

  it(
    'shows the write message for the folder and opens no window, so no second start can either',
    { skip: noNamespace },
    async () => {
      const { home } = shared;
      try {
        await e2e.withProgram(
          home,
          async (app) => {
            await expectWriteMessage(home, app, undefined, 'webview');
            assert.ok(!existsSync(join(home.app, 'webview.lock')), 'a lock file appeared');
          },
          readOnlyFolder,
        );
      } finally {
        chmodSync(home.app, 0o700); // for the home's removal
      }
    },
  );
});

describe('single-instance lock blocked by a folder', () => {
  const shared = e2e.sharedScreenAndHome({
    setup: ({ home }) => mkdirSync(join(home.app, 'webview.lock'), { recursive: true }),
  });

  it('names the page folder in the write message, as every other write failure does', () => {
    const { home } = shared;
    return e2e.withProgram(
      home,
      async (app) => {
        await expectWriteMessage(home, app);
      },
      e2e.startProbe,
    );
  });
});
