// The page's own storage in chromium: with no settings.json the leaderboard is the embedded
// database in localStorage, and a won round's row is still there after a reload; with
// localStorage full, the game logs the refused writes and plays on with the balance it shows.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';
import * as w from './webio.mjs';

let server, chrome;
before(async () => {
  server = await h.serve();  // no settings.json: the defaults
  chrome = await h.launch();
});
after(async () => {
  await chrome?.close();
  await server?.close();
});

test('the embedded database keeps a won round\'s row across a reload', async () => {
  const context = await chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await h.open(page, server.url);
  await w.winFirstRound(page);
  await h.waitFor('the row in localStorage', () =>
    page.evaluate(() => (localStorage.getItem('tazuline:rtdb') || '').includes('"Anonymous"')));
  await h.open(page, server.url);
  assert.match(await w.openLeaderboard(page), /Anonymous/);
  await context.close();
});

test('a full localStorage is logged and the game plays on', async () => {
  const context = await chrome.browser.newContext(h.DESKTOP);
  // Before the game starts, fill the origin's storage to its quota.
  await context.addInitScript(() => {
    if (sessionStorage.getItem('filled')) return;
    sessionStorage.setItem('filled', '1');
    let size = 1 << 20;
    for (let i = 0; size >= 16; i++) {
      try {
        localStorage.setItem('junk' + i, 'x'.repeat(size));
      } catch {
        size >>= 1;
      }
    }
  });
  const page = await context.newPage();
  await h.open(page, server.url);
  await w.winFirstRound(page);
  const coins = h.find(await h.tree(page), 'TxtCoin');
  assert.equal(coins.text, 'X105', 'the starter coins and the win, though not saved');
  assert.ok(page.logs.some((l) => l.includes('[prefs] the browser refused to save "KEY_COIN_AMOUNT" (QuotaExceededError')),
    page.logs.join('\n'));
  // The next round plays.
  await h.press(page, 'BtnShareNext');
  await h.waitFor('the next word', async () => h.find(await h.tree(page), 'ImgQuiz')?.sprite === 'Quizs/Animals/horse');
  await context.close();
});
