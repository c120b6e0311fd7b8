// Screenshots of the page's screens and panels in every language on a small phone (360 x 640 CSS
// px), for checking the look by eye: the language is stored in the page's preference item before
// it loads, then each screen is reached by presses as a player would reach it.
//
//   node shots.mjs [OUT_DIR] [LANGUAGE VALUE]...   (default /tmp/vt-web-shots, every language)
// Pictures: OUT_DIR/web-<code>-<screen>.png. Needs the page (scripts/web) and the desktop build's
// tazuline-db (harness.mjs).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';
import * as w from './webio.mjs';

const LANGUAGES = { 0: 'en', 1: 'th', 2: 'zh', 3: 'id' };
const out = process.argv[2] || '/tmp/vt-web-shots';
const values = process.argv.length > 3 ? process.argv.slice(3).map(Number) : Object.keys(LANGUAGES).map(Number);
mkdirSync(out, { recursive: true });

const server = await h.serve();
const chrome = await h.launch();
let failed = false;
try {
  for (const value of values) {
    const code = LANGUAGES[value] || `language${value}`;
    const context = await chrome.browser.newContext(h.PHONE);
    await context.addInitScript((v) => {
      if (!localStorage.getItem('tazuline:prefs'))
        localStorage.setItem('tazuline:prefs', JSON.stringify({ format: 1, values: { KEY_LANGUAGE: v } }));
    }, value);
    const page = await context.newPage();
    const shot = async (name) => {
      await h.settle(page);
      const file = join(out, `web-${code}-${name}.png`);
      await page.screenshot({ path: file });
      console.log(`shots: ${file}`);
    };
    const shown = async (name) => h.waitFor(`'${name}'`, async () => h.find(await h.tree(page), name));
    const gone = async (name) => h.waitFor(`'${name}' to close`, async () => !h.find(await h.tree(page), name));
    const open = async (button, panel) => { await h.press(page, button); await shown(panel); };
    const close = async (panel, button = 'BtnClose') => { await h.press(page, button); await gone(panel); };
    const step = async (name, fn) => {
      try {
        await fn();
      } catch (e) {
        failed = true;
        console.error(`shots: web-${code}-${name} failed: ${e.message}`);
      }
    };
    await h.open(page, server.url);
    await step('home', () => shot('home'));
    await step('settings', async () => { await open('BtnSettings', 'UISettings'); await shot('settings'); });
    await step('languages', async () => {
      await h.press(page, 'BtnLanguage');
      await shown('LanguageBox');
      await shot('languages');
      await h.press(page, 'BtnLanguageListClose');
    });
    await step('name', async () => { await open('BtnPlayerName', 'UINameEntry'); await shot('name'); await close('UINameEntry', 'BtnCancel'); });
    await step('credits', async () => { await open('BtnCredits', 'UICredits'); await shot('credits'); await close('UICredits'); });
    await step('mywords-empty', async () => { await open('BtnMyWords', 'UIMyWords'); await shot('mywords-empty'); await close('UIMyWords'); });
    await step('board', async () => { await w.openLeaderboard(page); await shot('board'); await close('UILeaderboard'); });
    await step('moreapps', async () => {
      await h.waitFor('the more-apps list', async () => {
        if (!h.find(await h.tree(page), 'UIMoreApps')) await h.press(page, 'BtnMoreApps');
        return h.find(await h.tree(page), 'UIApp');
      }, 20000, 400);
      await shot('moreapps');
      await close('UIMoreApps');
    });
    for (const [button, name] of [['BtnAchievement', 'achievements'], ['BtnLeaderboard', 'rankings']])
      await step(name, async () => { await open(button, 'GameServicesOverlay'); await shot(name); await close('GameServicesOverlay'); });
    await step('quiz', async () => { await h.press(page, 'BtnPlay'); await h.quizPicture(page); await shot('quiz'); });
    await step('end-share', async () => {
      await h.press(page, 'BtnBackTop');
      await shown('HomeScene');
      await w.winFirstRound(page);
      await shot('end-share');
    });
    await step('mywords', async () => {
      await h.press(page, 'BtnShareNext');
      await h.quizPicture(page);
      await h.press(page, 'BtnBackTop');
      await open('BtnMyWords', 'UIMyWords');
      await shot('mywords');
      await h.press(page, 'Card0');
      await shot('mywords-card');
    });
    await context.close();
  }
} finally {
  await chrome.close();
  await server.close();
}
process.exit(failed ? 1 : 0);
