// Keyboard play in the page, on a desktop window and a 360x640 phone, from a fresh profile: Enter
// presses Play; the first word is typed as romaji; Enter presses Next; the second word is played
// by the arrows and Space, Backspace returning a tile on the way; the third takes kana (a key that
// types kana, and an input method's committed text). The page never scrolls on the game's keys,
// and no element that would open an on-screen keyboard ever has the focus.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

const env = h.servedBrowser();

// Each quiz picture's answer, from the word list the game's table is made from.
const ANSWERS = new Map(readFileSync(join(h.ROOT, 'tools', 'data', 'words.tsv'), 'utf8').split('\n')
  .filter((l) => l && !l.startsWith('#'))
  .map((l) => l.split('\t'))
  .map(([, folder, picture, answer]) => [`Quizs/${folder}/${picture}`, answer]));

// Hepburn romaji of a word in hiragana (katakana read as hiragana): the plain syllables, small
// ya/yu/yo after an i-syllable, っ as the next consonant doubled, ん as "nn", ー as "-".
const GOJUON = 'あいうえおかきくけこがぎぐげごさしすせそざじずぜぞたちつてとだぢづでどなにぬねのはひふへほばびぶべぼぱぴぷぺぽまみむめもや ゆ よらりるれろわ   を';
const CONSONANTS = ['', 'k', 'g', 's', 'z', 't', 'd', 'n', 'h', 'b', 'p', 'm', 'y', 'r', 'w'];
const IRREGULAR = { し: 'shi', じ: 'ji', ち: 'chi', つ: 'tsu', ふ: 'fu', を: 'wo' };
function syllable(kana) {
  if (IRREGULAR[kana]) return IRREGULAR[kana];
  const i = GOJUON.indexOf(kana);
  if (i < 0 || kana === ' ') throw new Error(`no romaji for '${kana}'`);
  return CONSONANTS[Math.floor(i / 5)] + 'aiueo'[i % 5];
}
function romaji(word) {
  const kana = [...word].map((c) => (c >= 'ァ' && c <= 'ヶ' ? String.fromCharCode(c.charCodeAt(0) - 0x60) : c));
  let out = '';
  for (let i = 0; i < kana.length; i++) {
    const c = kana[i], next = kana[i + 1];
    if (c === 'ー') out += '-';
    else if (c === 'ん') out += 'nn';
    else if (c === 'っ') out += romaji(kana.slice(i + 1).join(''))[0];
    else if ('ゃゅょ'.includes(next)) {
      const head = syllable(c).slice(0, -1);
      out += (/^(sh|ch|j)$/.test(head) ? head : head + 'y') + { ゃ: 'a', ゅ: 'u', ょ: 'o' }[next];
      i++;
    } else out += syllable(c);
  }
  return out;
}

// The quiz screen's shown state: its picture, the slots' letters, the shown tiles' letters by
// index (null: placed), the tile the focus ring is on (-1: none), and the end panel's word.
async function round(page) {
  const nodes = await h.tree(page);
  const picture = h.find(nodes, 'ImgQuiz');
  const blocks = h.find(nodes, 'Blocks');
  const tiles = h.find(nodes, 'GuessAnswer');
  if (!picture) return null;
  // (The end panel hides the row and the tiles.)
  const slots = ((blocks && blocks.children) || []).filter((b) => b.visible).map((b) => b.children.find((c) => c.name === 'Text')?.text ?? '');
  const shown = ((tiles && tiles.children) || []).map((t) => (t.visible ? h.find(t.children, 'Text')?.text ?? '' : null));
  const focus = shown.findIndex((t, i) => t !== null && h.find(tiles.children[i].children, 'Focus'));
  const end = h.find(nodes, 'GameEnd');
  return { picture: picture.sprite, slots, tiles: shown, focus, ended: !!end, won: end ? h.find(end.children, 'TxtWordKana')?.text : null };
}
const until = (page, what, pred) => h.waitFor(what, async () => {
  const r = await round(page);
  return r && pred(r) ? r : null;
});
const filled = (r) => r.slots.filter((s) => s !== '').length;

// The word shown now, once its tiles are dealt.
async function word(page, notPicture) {
  const r = await until(page, 'a new round', (r) => r.picture && r.picture !== notPicture && r.tiles.some((t) => t));
  const answer = ANSWERS.get(r.picture);
  assert.ok(answer, `no answer listed for ${r.picture}`);
  return { r, answer };
}

// Moves the ring right until it is on a shown tile carrying `letter`, then places it with Space.
async function placeByArrows(page, letter) {
  let r = await round(page);
  for (let step = 0; r.tiles[r.focus] !== letter; step++) {
    assert.ok(step < 12, `the ring never reached a tile '${letter}' (tiles ${JSON.stringify(r.tiles)})`);
    const from = r.focus;
    await page.keyboard.press('ArrowRight');
    r = await until(page, 'the ring to move', (n) => n.focus !== from && n.focus >= 0);
  }
  const before = filled(r);
  await page.keyboard.press('Space');
  return until(page, `'${letter}' in a slot`, (n) => n.ended || filled(n) === before + 1);
}

// No element that takes text has the focus: the page is on the body or the game's canvas.
async function assertNoTextFocus(page) {
  const active = await page.evaluate(() => {
    const a = document.activeElement;
    return { tag: a ? a.tagName : 'none', editable: !!(a && a.isContentEditable) };
  });
  assert.ok(['BODY', 'CANVAS'].includes(active.tag) && !active.editable, `focus on ${JSON.stringify(active)}`);
}

for (const [kind, options] of [['desktop', h.DESKTOP], ['phone', h.PHONE]]) {
  describe(`${kind} viewport, keys alone`, () => {
    let context, page;
    before(async () => {
      context = await env.chrome.browser.newContext(options);
      page = await context.newPage();
      await h.open(page, env.server.url);
      // Whether each game key's default (a page scroll) was stopped: this listener runs after
      // the page's own on the same target.
      await page.evaluate(() => {
        window.vtKeysSeen = [];
        window.addEventListener('keydown', (e) => window.vtKeysSeen.push([e.key, e.defaultPrevented]));
      });
      await h.settle(page);
    });
    after(async () => context?.close());

    let first;
    test('Enter presses Play; typed romaji spells the first word; Enter presses Next', async () => {
      await assertNoTextFocus(page);
      await page.keyboard.press('Enter');
      first = await word(page, null);
      assert.equal(first.answer, 'ぞう');  // the first word of the list
      await page.keyboard.type(romaji(first.answer));
      const won = await until(page, 'the end panel', (r) => r.ended);
      assert.equal(won.won, first.answer);
      await page.keyboard.press('Enter');
      await word(page, first.r.picture);
      await assertNoTextFocus(page);
    });

    test('the arrows move the ring, Space places, Backspace returns the last tile', async () => {
      const { r, answer } = await word(page, first.r.picture);
      assert.equal(r.focus, -1, 'the ring shows before any arrow key');
      await page.keyboard.press('ArrowRight');
      let now = await until(page, 'the focus ring', (n) => n.focus >= 0);
      assert.equal(now.tiles[now.focus] !== null, true, 'the ring is on a hidden tile');
      now = await placeByArrows(page, answer[0]);
      assert.equal(now.slots[0], answer[0]);
      const tileCount = now.tiles.filter((t) => t !== null).length;
      await page.keyboard.press('Backspace');
      now = await until(page, 'the tile back', (n) => filled(n) === 0);
      assert.equal(now.tiles.filter((t) => t !== null).length, tileCount + 1);
      for (const letter of answer) now = await placeByArrows(page, letter);
      assert.ok(now.ended || (await until(page, 'the end panel', (n) => n.ended)));
      await assertNoTextFocus(page);
      const seen = await page.evaluate(() => window.vtKeysSeen);
      const scrolling = seen.filter(([key]) => key === ' ' || key.startsWith('Arrow'));
      assert.ok(scrolling.length >= 3);
      assert.deepEqual(scrolling.filter(([, stopped]) => !stopped), [], 'a key scrolled the page');
      assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
    });

    test('kana: a key that types one, and an input method\'s committed text', async () => {
      const second = (await round(page)).picture;
      await h.settle(page);
      await page.keyboard.press('Enter');
      const { answer } = await word(page, second);
      // A kana layout's key names the kana it types (no text field takes it).
      const cdp = await context.newCDPSession(page);
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: answer[0], text: answer[0], unmodifiedText: answer[0] });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: answer[0] });
      await until(page, 'the kana key\'s tile', (n) => n.slots[0] === answer[0]);
      // An input method's text: inserted text, then a composition whose own Backspace (editing
      // it) is not the game's. Chromium composes only into a text field (the protocol's
      // composition and inserted text reach nothing here), so its events are raised as the
      // browser raises them, bubbling from the focused canvas.
      assert.ok(answer.length >= 3, answer);
      await page.evaluate((text) => {
        const c = document.getElementById('game');
        c.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: text[1], bubbles: true, cancelable: true }));
        c.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', isComposing: true, bubbles: true }));
        c.dispatchEvent(new CompositionEvent('compositionend', { data: text.slice(2), bubbles: true }));
      }, answer);
      const won = await until(page, 'the end panel', (n) => n.ended);
      assert.equal(won.won, answer);
      await assertNoTextFocus(page);
    });
  });
}
