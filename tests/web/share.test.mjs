// Sharing the solved word from the end panel: where the browser has no share sheet, the text goes
// to the clipboard and the game says it was copied.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

test('Share puts the word on the clipboard', async () => {
  const context = await env.chrome.browser.newContext(h.DESKTOP);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.server.url });
  const page = await context.newPage();
  await page.addInitScript(() => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; });
  await h.open(page, env.server.url);
  await h.press(page, 'BtnPlay');
  await h.quizPicture(page);
  for (const letter of 'ぞう') {
    const tile = await h.waitFor(`a tile '${letter}'`, async () =>
      (h.find(await h.tree(page), 'GuessAnswer').children || []).find((t) => t.visible && h.texts(t).includes(letter)));
    await h.pressAt(page, tile, false);
    await h.settle(page);
  }
  await h.press(page, 'BtnShare');
  const copied = await h.waitFor('the clipboard', () => page.evaluate(() => navigator.clipboard.readText()));
  assert.match(copied, /ぞう/);
  assert.ok(page.logs.some((l) => l.includes('shared text copied to the clipboard')), 'the game was not told');
  await context.close();
});
