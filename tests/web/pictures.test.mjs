// The interface pictures at start-up: the game does not wait for atlases still on their way (it
// starts under the loader's cover, which stays up until their pictures are drawn, so the first
// screen shown is complete), and their pictures are drawn once they are decoded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

test('a slow atlas: the game starts without it and the cover stays until its pictures are drawn', async () => {
  const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  let release;
  const held = new Promise((ok) => { release = ok; });
  const slow = new Set();
  await page.route(/\/a\/UI-atlas-[0-9]+\.[0-9a-f]+\.png$/, async (route) => {
    slow.add(route.request().url());
    await held;
    await route.continue();
  });
  await page.goto(env.server.url);
  const early = await h.waitFor('the game\'s first frame', () => page.evaluate(() => window.vtTest && window.vtTest.frames() > 0 && {
    timings: window.vtTest.timings(),
    covered: !document.getElementById('cover').hidden,
  }), 30000);
  assert.ok(slow.size > 0, 'no atlas was requested');
  assert.equal(early.timings.firstComplete, 0, 'a frame was complete without the atlases');
  assert.equal(early.covered, true, 'the cover went before the pictures came');
  release();
  const done = await h.waitFor('the pictures and the cover gone', () => page.evaluate(() => {
    const t = window.vtTest.timings();
    return t.firstComplete > 0 && document.getElementById('cover').hidden && t;
  }));
  assert.ok(done.firstComplete > done.firstFrame, JSON.stringify(done));
  // The home screen's buttons answer once it is shown.
  await h.press(page, 'BtnSettings', { touch: true });
  await h.waitFor('the settings panel', async () => h.find(await h.tree(page), 'BtnClose'));
  await context.close();
});
