// Drives the calculator page in Debian's Chromium through playwright-core: one browser per
// test file, a fresh context per test, web fonts blocked so that every run is offline.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// The assembled page of the build that runs the tests (ctest says which), else of `make build`.
export const PAGE_PATH =
  process.env.TALLIMORE_PAGE ?? path.join(ROOT, 'build', 'page', 'index.html');
export const PAGE_FILE_URL = pathToFileURL(PAGE_PATH).href;

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const FONT_HOSTS = /^https?:\/\/fonts\.(googleapis|gstatic)\.com\//;

/** Launches Chromium; launch() gives every browser its own fresh profile folder. */
export function launchBrowser(options = {}) {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, ...options });
}

/**
 * Serves page/index.html (or the given file) at http://127.0.0.1:<port>/ so that the page
 * runs in a secure, permission-capable origin. Returns { url, close }.
 */
export async function servePage(file = PAGE_PATH) {
  const server = createServer(async (req, res) => {
    if (req.url !== '/' && req.url !== '/index.html') {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'content-type': 'text/html; charset=utf-8',
        'cache-control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(500).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The paused clock's start: a fixed moment, so that timers run only when a test moves time.
const CLOCK_START = Date.parse('2026-12-01T00:00:00Z');

/**
 * Opens a fresh context (clean storage) on the browser and one page in it, with the web-font
 * requests blocked. Page errors and console errors are collected in `errors`.
 * Options: url (default the file URL of the page; pass '' to skip navigation), context
 * (options for newContext), initScript (function or source run before the page's own script),
 * clock (true to load the page under Playwright's clock, paused once the page has loaded, so
 * that time moves only through page.clock), timeout (ms for each Playwright action, 10 s by
 * default).
 */
export async function openPage(browser, options = {}) {
  const {
    url = PAGE_FILE_URL,
    context: contextOptions = {},
    initScript,
    clock = false,
    timeout = 10000,
  } = options;
  const context = await browser.newContext(contextOptions);
  context.setDefaultTimeout(timeout);
  await context.route(FONT_HOSTS, (route) => route.abort());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !/ERR_FAILED|net::/.test(msg.text())) errors.push(msg.text());
  });
  if (initScript) await page.addInitScript(initScript);
  if (clock) await page.clock.install({ time: CLOCK_START });
  if (url) await page.goto(url);
  if (clock) await page.clock.pauseAt(CLOCK_START + 10000);
  return { context, page, errors };
}

/**
 * The fixture of a page test file: one browser for the file's tests (and, with
 * { serve: true }, the page served over HTTP at suite.url). suite.withPage(options, body)
 * opens a page as openPage does, runs body({ context, page }), then checks that the page
 * raised no error; the context is closed in every case.
 */
export function pageSuite({ serve = false } = {}) {
  let browser;
  let server;
  before(async () => {
    browser = await launchBrowser();
    if (serve) server = await servePage();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    get url() {
      return server.url;
    },
    async withPage(options, body) {
      if (typeof options === 'function') [options, body] = [{}, options];
      const { context, page, errors } = await openPage(browser, options);
      try {
        await body({ context, page });
        assert.deepEqual(errors, [], 'the page raised errors');
      } finally {
        await context.close();
      }
    },
  };
}
