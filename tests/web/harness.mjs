// Helpers of the browser tests: a small static server for the page folder, Debian's chromium
// through playwright-core with every file it writes in a temporary folder, and the page's test
// hook (window.vtTest.tree()) to find objects by name and press them with real input events.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const ROOT = resolve(new URL('../..', import.meta.url).pathname);
export const WWW = process.env.VT_WWW || join(ROOT, 'build-web', 'www');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.woff2': 'font/woff2', '.opus': 'audio/ogg', '.wav': 'audio/wav',
  '.txt': 'text/plain; charset=utf-8',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.wasm', '.json', '.webmanifest', '.txt', '.wav']);

// Serves `dir` on 127.0.0.1 (a free port) as the game's server does: content types, gzip when
// accepted, hashed files under a/ cached for ever, the rest revalidated. `offline.value = true`
// makes every request fail, as a lost network would. `extra` maps paths to page texts served
// beside the folder; `served` lists every answer's path and body bytes as sent.
export function serve(dir = WWW, extra = {}) {
  const root = resolve(dir);
  const offline = { value: false };
  const served = [];
  const gz = new Map();  // compressed once per file, as a real server's cache would
  const server = createServer((req, res) => {
    if (offline.value) { req.socket.destroy(); return; }
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (extra[path] !== undefined) {
      const body = Buffer.from(extra[path]);
      served.push({ path, bytes: body.length });
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-cache', 'content-length': body.length }).end(body);
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) { res.writeHead(403).end(); return; }
    let body;
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      body = readFileSync(file);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    const ext = extname(file);
    const headers = {
      'content-type': TYPES[ext] || 'application/octet-stream',
      'cache-control': path.startsWith('/a/') ? 'public, max-age=31536000, immutable' : 'no-cache',
    };
    if (COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!gz.has(file)) gz.set(file, gzipSync(body, { level: 9 }));
      body = gz.get(file);
      headers['content-encoding'] = 'gzip';
      headers.vary = 'accept-encoding';
    }
    headers['content-length'] = body.length;
    served.push({ path, bytes: body.length });
    res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => {
    ok({ url: `http://127.0.0.1:${server.address().port}/`, offline, served, close: () => new Promise((c) => server.close(c)) });
  }));
}

// Debian's chromium, headless; HOME, XDG folders and TMPDIR point at a temporary folder that is
// removed afterwards.
export async function launch() {
  const tmp = mkdtempSync(join(process.env.VT_WEB_TMP || tmpdir(), 'vt-chromium-'));
  const env = { ...process.env, HOME: tmp, XDG_CONFIG_HOME: join(tmp, 'config'), XDG_CACHE_HOME: join(tmp, 'cache'), TMPDIR: tmp };
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: process.env.VT_CHROMIUM || '/usr/bin/chromium', args, env, headless: true });
  return {
    browser,
    tmp,
    async close() {
      await browser.close();
      rmSync(tmp, { recursive: true, force: true });
    },
  };
}

export const DESKTOP = { viewport: { width: 1280, height: 800 } };
export const PHONE = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

export async function waitFor(what, fn, timeoutMs = 15000, stepMs = 50) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > until) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

// Loads the page and waits for the game's first frame; fails with the page's own message when
// the load failed.
export async function open(page, url) {
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  page.logs = logs;
  await page.goto(url);
  await waitFor('the first frame', async () => {
    const s = await page.evaluate(() => ({ err: window.vtLoadError, frames: window.vtTest ? window.vtTest.frames() : 0 }));
    if (s.err) throw new Error('the page says: ' + s.err);
    return s.frames > 0;
  }, 30000);
}

export const tree = (page) => page.evaluate(() => window.vtTest.tree());

// Objects shown in the hierarchy, depth first in tree order (as the game's own Find).
export function all(nodes, pred, out = []) {
  for (const n of nodes) {
    if (!n.visible) continue;
    if (pred(n)) out.push(n);
    all(n.children || [], pred, out);
  }
  return out;
}
export const find = (nodes, name) => all(nodes, (n) => n.name === name)[0];
export const texts = (node) => all([node], (n) => typeof n.text === 'string').map((n) => n.text);

// Waits until the named object is shown, then presses its centre: a mouse click, or a tap.
export async function press(page, name, { touch = false } = {}) {
  const node = await waitFor(`'${name}' to be shown`, async () => {
    const n = find(await tree(page), name);
    return n && n.page.w > 0 && (n.interactable === undefined || n.interactable) ? n : null;
  });
  await pressAt(page, node, touch);
  return node;
}
export async function pressAt(page, node, touch) {
  const x = node.page.x + node.page.w / 2, y = node.page.y + node.page.h / 2;
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// Waits until the page's loop has drawn everything and gone to sleep (nothing moves).
export const settle = (page) => waitFor('the page to settle', () => page.evaluate(() => window.vtTest.idle()), 15000);

// The quiz screen's picture once its round has set it (the screen's first frame may come before).
export const quizPicture = (page) => waitFor('the quiz picture', async () => {
  const n = find(await tree(page), 'ImgQuiz');
  return n && n.sprite ? n : null;
});
