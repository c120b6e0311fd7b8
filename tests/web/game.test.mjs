// The game in Debian's chromium, on a desktop window (mouse) and a 360x640 phone (touch): Play,
// spell the first word by pressing its tiles, see the end panel and the coins at X105; reload and
// find the next word with the balance kept; switch to Thai and check the labels are drawn.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

const SHOTS = join(h.ROOT, 'build-web', 'test-shots');
mkdirSync(SHOTS, { recursive: true });

// The page's server and a browser, shared by this file's tests.
const env = h.servedBrowser();

// Presses, in order, the shown tiles that carry the letters of `answer`.
async function spell(page, answer, touch) {
  for (const letter of answer) {
    const tile = await h.waitFor(`a tile '${letter}'`, async () => {
      const tiles = h.find(await h.tree(page), 'GuessAnswer');
      return tiles && (tiles.children || []).find((t) => t.visible && h.texts(t).includes(letter));
    });
    await h.pressAt(page, tile, touch);
    await h.settle(page);
  }
}

const labelText = async (page, name) => h.find(await h.tree(page), name)?.text;

// Pixels inside a page rectangle that differ from its most common colour: drawn text.
async function inkIn(page, r) {
  const png = await page.screenshot({ clip: { x: r.x, y: r.y, width: Math.max(1, r.w), height: Math.max(1, r.h) } });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data, count = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      count.set(k, (count.get(k) || 0) + 1);
    }
    const bg = [...count.entries()].sort((a, b) => b[1] - a[1])[0][0];
    let ink = 0;
    for (let i = 0; i < d.length; i += 4) {
      const dr = Math.abs(d[i] - (bg >> 16)), dg = Math.abs(d[i + 1] - ((bg >> 8) & 255)), db = Math.abs(d[i + 2] - (bg & 255));
      if (dr + dg + db > 120) ink++;
    }
    return ink;
  }, png.toString('base64'));
}

for (const [kind, options, touch] of [['desktop', h.DESKTOP, false], ['phone', h.PHONE, true]]) {
  describe(`${kind} viewport`, () => {
    let context, page;
    before(async () => {
      context = await env.chrome.browser.newContext(options);
      page = await context.newPage();
      await h.open(page, env.server.url);
    });
    after(async () => context?.close());

    test('Play, then the first word\'s tiles: the end panel and X105', async () => {
      await h.settle(page);
      await page.screenshot({ path: join(SHOTS, `${kind}-home.png`) });
      await h.press(page, 'BtnPlay', { touch });
      await h.waitFor('the quiz screen', async () => h.find(await h.tree(page), 'GameScene'));
      // The press allowed sound: the clips decode (Opus, or the WAV fallback) and the music plays.
      const sound = await h.waitFor('the sounds to decode', async () => {
        const a = await page.evaluate(() => window.vtTest.audio());
        return a.wanted > 0 && a.decoded + a.failed >= a.wanted && a;
      });
      assert.deepEqual({ running: sound.running, failed: sound.failed }, { running: true, failed: 0 });
      assert.ok(sound.sounding >= 1, 'no sound is playing (the music loops)');
      const picture = await h.quizPicture(page);
      assert.equal(picture.sprite, 'Quizs/Animals/elephant');
      await h.settle(page);
      await page.screenshot({ path: join(SHOTS, `${kind}-quiz.png`) });
      await spell(page, 'ぞう', touch);
      await h.waitFor('the end panel', async () => h.find(await h.tree(page), 'GameEnd'));
      assert.equal(await labelText(page, 'TxtCoin'), 'X105');
      await page.screenshot({ path: join(SHOTS, `${kind}-end.png`) });
    });

    test('after a reload: the next word, the balance kept', async (t) => {
      // A build without the localStorage store says so; it keeps progress only while open.
      if (page.logs.some((l) => l.includes('progress is kept while the page is open'))) t.todo('no localStorage store in this build');
      await h.open(page, env.server.url);
      await h.press(page, 'BtnPlay', { touch });
      const picture = await h.quizPicture(page);
      assert.equal(picture.sprite, 'Quizs/Animals/horse');
      assert.equal(await labelText(page, 'TxtCoin'), 'X105');
    });

    test('in Thai the labels are drawn with the page\'s faces', async () => {
      await h.open(page, env.server.url);
      await h.press(page, 'BtnSettings', { touch });
      const english = await h.waitFor('the credits caption', () => labelText(page, 'TxtCredits'));
      await h.press(page, 'BtnLanguage', { touch });
      await h.waitFor('the language list', async () => h.find(await h.tree(page), 'BtnLanguage_th'));
      await h.press(page, 'BtnLanguage_th', { touch });
      const thai = await h.waitFor('Thai captions', async () => {
        const t = await labelText(page, 'TxtCredits');
        return t !== english && t;
      });
      assert.match(thai, /[\u0E00-\u0E7F]/, 'the credits button is not labelled in Thai');
      await h.settle(page);
      await page.screenshot({ path: join(SHOTS, `${kind}-thai.png`) });
      const nodes = await h.tree(page);
      // Every shown label's characters are in the game's faces (no fallback boxes)...
      const labels = h.all(nodes, (n) => typeof n.text === 'string' && n.text.trim() !== '').map((n) => n.text);
      const missing = await page.evaluate((all) => all.filter((t) => !document.fonts.check('32px "vt-Nikumaru-0","vt-Nikumaru-1"', t)), labels);
      assert.deepEqual(missing, []);
      // ... and the Thai captions put ink on their buttons.
      for (const name of ['TxtCredits', 'TxtLanguage']) {
        assert.ok((await inkIn(page, h.find(nodes, name).page)) > 50, `no text drawn for ${name}`);
      }
    });
  });
}
