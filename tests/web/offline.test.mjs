// After one visit the service worker starts the game with the network gone: the page, its code,
// fonts and home-screen pictures come from its cache, and so does a quiz picture seen before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

test('the second visit starts offline', async () => {
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  await h.press(page, 'BtnPlay', { touch: true });
  await h.quizPicture(page);
  await h.settle(page);
  const controlled = await page.evaluate(() => Promise.race([
    new Promise((ok) => setTimeout(() => ok(false), 10000)),
    navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller ||
      new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true })))
      .then(() => true),
  ]));
  assert.ok(controlled, 'no service worker controls the page after the first visit');

  const url = env.server.url;
  await env.server.close();  // the network is gone
  await h.open(page, url);
  const failed = () => page.logs.filter((l) => /cannot load|could not be downloaded|ERR_/.test(l));
  await h.settle(page);
  assert.ok(h.find(await h.tree(page), 'BtnPlay'), 'no home screen offline');
  await h.press(page, 'BtnPlay', { touch: true });
  const picture = await h.quizPicture(page);
  assert.equal(picture.sprite, 'Quizs/Animals/elephant');
  await h.settle(page);
  assert.deepEqual(failed(), []);
  await context.close();
});
