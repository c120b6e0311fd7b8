// The page's start-up: what the loader prepares while the code downloads is what the game would
// have made itself, and the game starts with its start-up log intact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const env = h.servedBrowser();

test("the loader's font boxes are the backend's own measurement of every face", async () => {
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  const { handed, measured } = await page.evaluate(() => window.vtTest.faceBoxes());
  assert.ok(Object.keys(measured).length >= 2, 'the manifest names no font faces');
  assert.deepEqual(handed, measured);
  await context.close();
});
