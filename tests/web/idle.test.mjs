// The page draws only when something changes, and a tab sent to the background draws nothing and
// is silent until it is shown again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const frames = (page) => page.evaluate(() => window.vtTest.frames());
// Headless tabs are never hidden, so the browser's signal is played: the page's own state and event.
const setHidden = (page, hidden) => page.evaluate((hidden) => {
  Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

test('a still screen is not redrawn; a hidden tab draws nothing and is silent', async () => {
  const context = await env.chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  await h.press(page, 'BtnPlay');  // the first press also starts the sound
  await h.quizPicture(page);
  await h.waitFor('the music', async () => (await page.evaluate(() => window.vtTest.audio())).sounding > 0);
  await h.settle(page);
  const still = await frames(page);
  await sleep(600);
  assert.equal(await frames(page), still, 'a still screen was drawn again');

  await setHidden(page, true);
  await h.waitFor('the sound to stop', async () => !(await page.evaluate(() => window.vtTest.audio())).running);
  await page.setViewportSize({ width: 900, height: 700 });  // would redraw a shown page
  await sleep(400);
  assert.equal(await frames(page), still, 'a hidden tab was drawn');

  await setHidden(page, false);
  await h.waitFor('the sound to come back', async () => (await page.evaluate(() => window.vtTest.audio())).running);
  await h.waitFor('a redraw at the new size', async () => (await frames(page)) > still);
  await context.close();
});
