// The later interface atlases keep every picture as it is: each picture's part gives the file's own
// pixels, and drawn smoothed at the sizes the game draws pictures (on a phone, and scaled down on
// a desktop window) it looks as the picture drawn from its own file: no neighbour bleeds in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

const env = h.servedBrowser();

// The page's build table, as the loader has it.
function buildTable() {
  const html = readFileSync(join(h.WWW, 'index.html'), 'utf8');
  const m = /var BUILD = (\{.*\});\n/.exec(html);
  assert.ok(m, 'no build table in index.html');
  return JSON.parse(m[1]);
}

// The generated assets the page was built from (VT_ASSET_DIR, else the web build's setting).
function assetDir() {
  if (process.env.VT_ASSET_DIR) return process.env.VT_ASSET_DIR;
  const cache = readFileSync(join(h.ROOT, 'build-web', 'CMakeCache.txt'), 'utf8');
  return /^VT_ASSET_DIR:PATH=(.*)$/m.exec(cache)[1];
}

// Sizes (the longer side, device pixels) the game draws interface pictures at: 26 to 270 units
// on a phone's canvas, and 0.625 times that on a 1280x800 window.
const SIZES = [16, 23, 26, 36, 44, 52, 64, 76, 96, 120, 170, 270];
// Premultiplied colour and cover, 0-255: rounding only.
const MAX_DIFF = 1;

test('every interface picture is in an atlas and looks as its own file', async () => {
  const build = buildTable();
  const assets = assetDir();
  const pictures = Object.entries(build.assets.pictures).filter(([path]) => path.startsWith('UI/'));
  assert.ok(pictures.length > 0, 'the page has no interface pictures');
  for (const [path, p] of pictures) {
    assert.ok(p.rect && build.atlases.includes(p.url), `${path} is not in an atlas`);
    assert.ok(existsSync(join(assets, path + '.png')), `no ${path}.png in ${assets}`);
  }

  const context = await env.chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await page.route('**/originals/**', (route) => {
    const rest = decodeURIComponent(new URL(route.request().url()).pathname.replace(/^.*\/originals\//, ''));
    return route.fulfill({ path: join(assets, rest) });
  });
  await page.goto(env.server.url + 'manifest.webmanifest');
  const found = await page.evaluate(async ({ pictures, sizes }) => {
    const load = async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      return img;
    };
    const pixels = (w, h, draw) => {
      const g = new OffscreenCanvas(w, h).getContext('2d');
      g.imageSmoothingEnabled = true;
      g.imageSmoothingQuality = 'high';
      draw(g);
      return g.getImageData(0, 0, w, h).data;
    };
    const atlases = {}, out = [];
    for (const [path, p] of pictures) {
      const atlas = atlases[p.url] || (atlases[p.url] = await load(p.url));
      const own = await load('originals/' + path + '.png');
      const [x, y, w, h] = p.rect;
      const r = { path, size: [w, h], own: [own.naturalWidth, own.naturalHeight], exact: 0, small: [] };
      // 1:1.
      const a = pixels(w, h, (g) => g.drawImage(atlas, x, y, w, h, 0, 0, w, h));
      const b = pixels(w, h, (g) => g.drawImage(own, 0, 0));
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) r.exact++;
      // Smoothed at the game's sizes (never larger than the file), at a fractional place.
      for (const s of sizes.filter((s) => s <= Math.max(w, h))) {
        const k = s / Math.max(w, h), o = 2.37;
        const W = Math.ceil(w * k + 2 * o), H = Math.ceil(h * k + 2 * o);
        const c = pixels(W, H, (g) => g.drawImage(atlas, x, y, w, h, o, o, w * k, h * k));
        const d = pixels(W, H, (g) => g.drawImage(own, 0, 0, w, h, o, o, w * k, h * k));
        // Premultiplied, as drawn on a page: a colour under (almost) no cover does not show.
        let worst = 0;
        for (let i = 0; i < c.length; i += 4) {
          worst = Math.max(worst, Math.abs(c[i + 3] - d[i + 3]));
          for (let j = 0; j < 3; j++) worst = Math.max(worst, Math.abs(c[i + j] * c[i + 3] - d[i + j] * d[i + 3]) / 255);
        }
        worst = Math.round(worst);
        r.small.push([s, worst]);
      }
      out.push(r);
    }
    return out;
  }, { pictures, sizes: SIZES });
  await context.close();

  for (const r of found) {
    assert.deepEqual(r.size, r.own, `${r.path}: the atlas gives its size as ${r.size}, the file is ${r.own}`);
    assert.equal(r.exact, 0, `${r.path}: ${r.exact} bytes differ from the file, put back 1:1`);
    const bad = r.small.filter(([, worst]) => worst > MAX_DIFF);
    assert.deepEqual(bad, [], `${r.path}: drawn at these sizes it differs from the file by [size, most]`);
  }
});

// The home screen's pictures come first, small: each atlas of BUILD.home holds every picture the
// home screen shows, at least as large as it is drawn at that atlas's scale (or the file's own
// size), and drawn at that size it looks as the file does (lossy WebP: small differences only).
test('the home atlases hold what the home screen draws, at its sizes, looking as the files', async () => {
  const build = buildTable();
  const assets = assetDir();
  assert.ok(build.home && build.home.length > 0, 'no home atlases');
  const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  await h.open(page, env.server.url);
  await h.settle(page);
  const drawn = h.all(await h.tree(page), (n) => typeof n.sprite === 'string' && n.sprite.startsWith('UI/'));
  assert.ok(drawn.length >= 5, `the home screen shows ${drawn.length} interface pictures`);
  await page.route('**/originals/**', (route) => {
    const rest = decodeURIComponent(new URL(route.request().url()).pathname.replace(/^.*\/originals\//, ''));
    return route.fulfill({ path: join(assets, rest) });
  });
  for (const home of build.home) {
    const wanted = drawn.map((n) => ({ path: n.sprite, side: Math.ceil(Math.max(n.rect[2], n.rect[3]) * home.scale - 0.01) }));
    const found = await page.evaluate(async ({ home, wanted }) => {
      const load = async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        return img;
      };
      const atlas = await load(home.url);
      const out = [];
      for (const { path, side } of wanted) {
        const rect = home.rects[path];
        if (!rect) { out.push({ path, missing: true }); continue; }
        const own = await load('originals/' + path + '.png');
        const [x, y, w, h] = rect, full = Math.max(own.naturalWidth, own.naturalHeight);
        const s = Math.min(Math.max(w, h), side);  // compared at the size it is drawn
        const k = s / Math.max(w, h), W = Math.round(w * k), H = Math.round(h * k);
        const px = (img, sx, sy, sw, sh) => {
          const g = new OffscreenCanvas(W, H).getContext('2d');
          g.imageSmoothingEnabled = true;
          g.imageSmoothingQuality = 'high';
          g.drawImage(img, sx, sy, sw, sh, 0, 0, W, H);
          return g.getImageData(0, 0, W, H).data;
        };
        const a = px(atlas, x, y, w, h), b = px(own, 0, 0, own.naturalWidth, own.naturalHeight);
        let sum = 0, n = 0;
        for (let i = 0; i < a.length; i += 4) {
          for (let j = 0; j < 3; j++) sum += Math.abs(a[i + j] * a[i + 3] - b[i + j] * b[i + 3]) / 255;
          sum += Math.abs(a[i + 3] - b[i + 3]);
          n += 4;
        }
        out.push({ path, side: Math.max(w, h), full, mean: sum / n });
      }
      return out;
    }, { home, wanted });
    for (const r of found) {
      assert.ok(!r.missing, `${r.path} is drawn on the home screen but not in the ${home.scale}x home atlas`);
      const need = wanted.find((w) => w.path === r.path).side;
      assert.ok(r.side >= Math.min(need, r.full), `${r.path}: ${r.side} px in the ${home.scale}x atlas, drawn at ${need}`);
      // (A wrong part or a neighbour bled in differs by tens; the WebP's loss and the two
      // resampling filters, the build's and the browser's, by up to about 3.5 at 72 units.)
      assert.ok(r.mean <= 4, `${r.path} in the ${home.scale}x atlas differs from its file by ${r.mean.toFixed(2)} on average`);
    }
  }
  await context.close();
});

// What the first frame needs comes first: the later atlas is asked for only once the home screen
// is complete, and the home pictures not before the code is on its way.
test('the later atlas is asked for after the first complete frame', async () => {
  const context = await env.chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname));
  let completeWhenAsked = null;
  await page.route(/\/a\/UI-atlas\.[0-9a-f]+\.png$/, async (route) => {
    completeWhenAsked = await page.evaluate(() => window.vtTest ? window.vtTest.timings().firstComplete : 0);
    return route.continue();
  });
  await h.open(page, env.server.url);
  await h.waitFor('the later atlas', () => completeWhenAsked !== null);
  assert.ok(completeWhenAsked > 0, 'the later atlas was asked for before the home screen was complete');
  const at = (re) => asked.findIndex((p) => re.test(p));
  assert.ok(at(/UI-home-/) > at(/tazuline\.[0-9a-f]+\.wasm$/), `asked in this order: ${asked.join(' ')}`);
  await context.close();
});
