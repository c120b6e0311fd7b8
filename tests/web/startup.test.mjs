// The page's start-up: what the loader prepares while the code downloads is what the game would
// have made itself, and the game starts with its start-up log intact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

const env = h.servedBrowser();

test("the loader's font boxes are the backend's own measurement of every face, and a declared face's box its measurement once in", async () => {
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  const { handed, measured, declared } = await page.evaluate(() => window.vtTest.faceBoxes());
  assert.ok(Object.keys(measured).length >= 2, 'the manifest names no font faces');
  assert.deepEqual(handed, measured);
  assert.ok(Object.keys(declared).length >= 2, 'no face is declared for later');
  const html = readFileSync(join(h.WWW, 'index.html'), 'utf8');
  const build = JSON.parse(/var BUILD = (\{.*\});\n/.exec(html)[1]);
  // Each declared face's file measured as the loader measures a face, with no range to limit it.
  const faces = Object.fromEntries(Object.keys(declared).map((f) => [f, build.faces[f].url]));
  const measuredLater = await page.evaluate(async (faces) => {
    const ctx = document.createElement('canvas').getContext('2d'), out = {};
    for (const [family, url] of Object.entries(faces)) {
      document.fonts.add(await new FontFace('probe-' + family, 'url(' + url + ')').load());
      ctx.font = '100px "probe-' + family + '"';
      const t = ctx.measureText('Hg');
      out[family] = [t.fontBoundingBoxAscent, t.fontBoundingBoxDescent];
    }
    return out;
  }, faces);
  assert.deepEqual(measuredLater, declared);
  await context.close();
});
