// Two pages against one tazuline-db, which the test starts with --www on a copy of the page folder
// whose settings.json names the serving server as the database ("/"): each page, in a browser
// profile of its own and with a player name of its own, wins the first round, and each then finds
// both players' rows in its leaderboard panel; the server holds both.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.mjs';
import * as w from './webio.mjs';

let dir, www, db, chrome;
before(async () => {
  dir = mkdtempSync(join(process.env.VT_WEB_TMP || tmpdir(), 'vt-db-test-'));
  www = join(dir, 'www');
  cpSync(h.WWW, www, { recursive: true });
  db = await h.serve(www);
  chrome = await h.launch();
});
after(async () => {
  await chrome?.close();
  await db?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// The page's settings.json: the serving server's database, and this player's name.
const settings = (name) =>
  writeFileSync(join(www, 'settings.json'), JSON.stringify({ database_url: '/', player_name: name }));

test('two pages win a round each and see each other\'s leaderboard rows', async () => {
  const pages = [];
  for (const name of ['Mika', 'Sora']) {
    settings(name);  // read by the page when it starts
    const context = await chrome.browser.newContext(h.DESKTOP);
    const page = await context.newPage();
    await h.open(page, db.url);
    await w.winFirstRound(page);
    // The win's submission reaches the server.
    await h.waitFor(`${name}'s row on the server`, async () =>
      (await w.serverRows(db.url)).some((r) => r.name === name && r.score === 1));
    pages.push(page);
  }
  assert.deepEqual((await w.serverRows(db.url)).map((r) => r.name).sort(), ['Mika', 'Sora']);
  for (const page of pages) {
    await h.open(page, db.url);
    const board = await w.openLeaderboard(page);
    assert.match(board, /Mika/);
    assert.match(board, /Sora/);
    assert.ok(!page.logs.some((l) => /\[error\].*rtdb/.test(l)), page.logs.join('\n'));
  }
});
