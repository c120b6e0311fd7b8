// The interface atlases keep every picture as it is: each picture's part gives the file's own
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
