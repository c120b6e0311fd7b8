// Typing a player name into the game's text field through the page's DOM input (the keyboard,
// Backspace, Enter), and the name kept after a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

const label = async (page, name) => h.find(await h.tree(page), name)?.text;
const typed = async (page) => ((await label(page, 'TxtField')) || '').replace(/\|$/, '');  // the caret

let context, page;
test('a player name typed on the keyboard is taken', async () => {
  context = await env.chrome.browser.newContext(h.DESKTOP);
  page = await context.newPage();
  await h.open(page, env.server.url);
  await h.press(page, 'BtnSettings');
  await h.press(page, 'BtnPlayerName');
  await h.waitFor('the name field', async () => h.find(await h.tree(page), 'Field'));
  await h.waitFor('the page\'s text input', () => page.evaluate(() => document.activeElement && document.activeElement.tagName === 'INPUT'));
  await page.keyboard.type('Aikox');
  await page.keyboard.press('Backspace');
  await h.waitFor('the typed name', async () => (await typed(page)) === 'Aiko');
  await page.keyboard.press('Enter');
  await h.waitFor('the name entry to close', async () => !h.find(await h.tree(page), 'Field'));
  await h.waitFor('the settings row', async () => (await label(page, 'TxtPlayerName')) === 'Aiko');
});

// The page has no settings file to write the name into; it is kept in the page's storage.
test('the player name is kept after a reload', async () => {
  assert.ok(page, 'the name was not typed');
  await h.open(page, env.server.url);
  await h.press(page, 'BtnSettings');
  assert.equal(await h.waitFor('the settings row', () => label(page, 'TxtPlayerName')), 'Aiko');
  await context.close();
});
