// The page says what went wrong instead of staying blank: a browser without WebAssembly, and a
// download that fails (with a button to try again), an interface atlas that cannot be decoded; and
// what the game's Exit did.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

const shown = (page) => h.waitFor('the page\'s message', () => page.evaluate(() => {
  const m = document.getElementById('message');
  return !m.hidden && m.textContent && { text: m.textContent, retry: !document.getElementById('retry').hidden };
}));

test('no WebAssembly: a clear message, no retry', async () => {
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await page.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(env.server.url);
  const m = await shown(page);
  assert.match(m.text, /no WebAssembly/);
  assert.equal(m.retry, false);
  await context.close();
});

test('a failed download: a clear message and Reload', async () => {
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await page.route(/\.wasm$/, (route) => route.abort('connectionfailed'));
  await page.goto(env.server.url);
  const m = await shown(page);
  assert.match(m.text, /could not be downloaded/);
  assert.equal(m.retry, true);
  await page.unroute(/\.wasm$/);
  await page.click('#retry');
  await h.waitFor('the game after Reload', () => page.evaluate(() => window.vtTest && window.vtTest.frames() > 0), 30000);
  await context.close();
});

// Home screen pictures that cannot be decoded do not stop the game: a WebP the browser refuses
// is replaced by its PNG, and when that fails too, the pictures come from the later atlas, which
// the game then asks for at once; the first complete frame still comes.
for (const { what, broken, warned, png } of [
  { what: 'a home WebP', broken: /\/a\/UI-home-[0-9-]+x\.[0-9a-f]+\.webp$/, warned: false, png: 1 },
  { what: 'the home WebP and PNG', broken: /\/a\/UI-home-[0-9-]+x\.[0-9a-f]+\.(webp|png)$/, warned: true, png: 1 },
]) {
  test(`${what} that cannot be decoded: the game starts and its pictures come`, async () => {
    const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
    const page = await context.newPage();
    const asked = [];
    await page.route(/\/a\/UI-/, (route) => {
      const url = route.request().url();
      asked.push(url);
      if (!broken.test(url)) return route.continue();
      return route.fulfill({ status: 200, contentType: 'image/webp', body: Buffer.from('not a picture') });
    });
    await h.open(page, env.server.url);
    await h.waitFor('the first complete frame, the cover gone', () => page.evaluate(() =>
      window.vtTest.timings().firstComplete > 0 && document.getElementById('cover').hidden));
    assert.equal(asked.filter((u) => /UI-home-.*\.png$/.test(u)).length, png, `asked: ${asked}`);
    assert.equal(page.logs.some((l) => /were not decoded ahead/.test(l)), warned, page.logs.join('\n'));
    if (warned) assert.ok(asked.some((u) => /UI-atlas/.test(u)), `the later atlas was not asked for: ${asked}`);
    await context.close();
  });
}

// A browser that cannot decode a picture ahead (no Image.decode) gets the atlas as a plain
// picture: the game's pictures still come, and a console line says why.
test('a browser without Image.decode: the atlas is loaded as a plain picture', async () => {
  const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.addInitScript(() => { delete HTMLImageElement.prototype.decode; });
  await h.open(page, env.server.url);
  await h.waitFor('the first complete frame', () => page.evaluate(() => window.vtTest.timings().firstComplete > 0));
  assert.ok(page.logs.some((l) => /no Image\.decode/.test(l)), 'no console line says the atlas was not decoded ahead');
  await context.close();
});

// The game does not wait long for slow home pictures: it starts without them and draws them
// when they come.
test('slow home pictures: the game starts and draws them when they come', async () => {
  const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  // The pictures are held until the game has started without them, however long a busy machine
  // takes.
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route(/\/a\/UI-home-[0-9-]+x\.[0-9a-f]+\.webp$/, async (route) => {
    await held;
    return route.continue();
  });
  try {
    // Not h.open: the page's load event may wait for the held pictures.
    await page.goto(env.server.url, { waitUntil: 'commit' });
    await h.waitFor('the first frame', () => page.evaluate(() => (window.vtTest ? window.vtTest.frames() : 0) > 0), 30000);
    const early = await page.evaluate(() => window.vtTest.timings());
    assert.equal(early.firstComplete, 0, 'a complete frame before the pictures came');
    assert.ok(h.find(await h.tree(page), 'BtnPlay'), 'no home screen while the pictures are on their way');
  } finally {
    release();
  }
  const t = await h.waitFor('the first complete frame', () => page.evaluate(() => {
    const t = window.vtTest.timings();
    return t.firstComplete > 0 && t;
  }));
  assert.ok(t.firstComplete > t.firstFrame, `the pictures came ${t.firstComplete - t.firstFrame} ms after the first frame`);
  await context.close();
});

test('Exit stops the game and offers to play again', async () => {
  const context = await env.chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  await h.press(page, 'BtnExit');
  const m = await shown(page);
  assert.match(m.text, /Thanks for playing/);
  assert.equal(m.retry, true);
  const drawn = await page.evaluate(() => window.vtTest.frames());
  await page.mouse.click(640, 400);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => window.vtTest.stopped() && window.vtTest.frames()), drawn, 'the game went on drawing');
  await page.click('#retry');
  await h.waitFor('the game again', () => page.evaluate(() => window.vtTest && !window.vtTest.stopped() && window.vtTest.frames() > 0), 30000);
  await context.close();
});
