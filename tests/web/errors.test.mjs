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

// An interface atlas the page cannot decode ahead (bad bytes, or a browser without
// createImageBitmap) does not stop the game: it is fetched again as an <img> when its pictures
// are drawn (a console line says so), and the first complete frame still comes, the cover gone.
for (const { what, corrupt, init } of [
  { what: 'an atlas that cannot be decoded', corrupt: true },
  { what: 'a browser without createImageBitmap', init: () => { delete window.createImageBitmap; } },
]) {
  test(`${what}: the game starts and its pictures come later`, async () => {
    const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
    const page = await context.newPage();
    const requests = new Map();
    let first = null;
    await page.route(/\/a\/UI-atlas-[0-9]+\.[0-9a-f]+\.png$/, (route) => {
      const url = route.request().url();
      requests.set(url, (requests.get(url) || 0) + 1);
      first ??= url;
      if (corrupt && url === first && requests.get(url) === 1) {
        return route.fulfill({ status: 200, contentType: 'image/png', body: Buffer.from('not a picture') });
      }
      return route.continue();
    });
    if (init) await page.addInitScript(init);
    await h.open(page, env.server.url);
    await h.waitFor('the first complete frame', () => page.evaluate(() => window.vtTest.timings().firstComplete > 0));
    if (corrupt) assert.equal(requests.get(first), 2, 'the atlas was not fetched again');
    assert.ok(page.logs.some((l) => l.includes('could not be decoded ahead')), 'no console line about the atlas');
    await context.close();
  });
}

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
