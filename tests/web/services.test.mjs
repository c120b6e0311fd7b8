// The page's clients set up from its settings.json as the desktop's are: with demo ads on, the end
// panel offers the video, the demo video plays out its countdown and pays the first video's 50
// coins; the game-services player named in the settings signs in and is kept in localStorage.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.mjs';
import * as w from './webio.mjs';

let dir, server, chrome;
before(async () => {
  dir = mkdtempSync(join(process.env.VT_WEB_TMP || tmpdir(), 'vt-services-test-'));
  const www = join(dir, 'www');
  cpSync(h.WWW, www, { recursive: true });
  writeFileSync(join(www, 'settings.json'), JSON.stringify({ demo_ads: true, player_name: 'Mika' }));
  server = await h.serve(www);
  chrome = await h.launch();
});
after(async () => {
  await chrome?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('settings.json: demo ads pay 50 after the countdown; the named player is signed in', async () => {
  const context = await chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await h.open(page, server.url);
  await w.winFirstRound(page);
  await h.press(page, 'BtnWatchVideo');
  await h.waitFor('the demo video', async () => h.find(await h.tree(page), 'BtnSkipAd'));
  await h.waitFor('the video to end and pay', async () =>
    h.find(await h.tree(page), 'TxtCoin')?.text === 'X155', 15000);
  assert.ok(page.logs.some((l) => l.includes('The ad was successfully shown.')), page.logs.join('\n'));
  const records = await page.evaluate(() => JSON.parse(localStorage.getItem('tazuline:gameservices:records')));
  assert.match(records.players.Mika, /^[0-9a-f]{20}$/);
  await context.close();
});
