// Every text the game can show is drawn by the page's own WOFF2 faces, with nothing left to a
// fallback face: each face of a chain loaded as the loader loads it, and behind the chain one of
// two last-resort faces whose every character is a box, 1000 or 1700 units wide
// (probe_faces.py). A text the chain draws whole measures the same with either behind it; a
// character it leaves to a fallback (a glyph missing, or one its shaping splits a character into,
// as Chromium draws ำ with NIKHAHIT + SARA AA) takes the box. The texts are the ones the font
// build reads (tools/lib/charset.py --texts, each with the chain that draws it) and the credits
// page the page carries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as h from './harness.mjs';

const env = h.servedBrowser();

function buildTable() {
  const html = readFileSync(join(h.WWW, 'index.html'), 'utf8');
  const m = /var BUILD = (\{.*\});\n/.exec(html);
  assert.ok(m, 'no build table in index.html');
  return JSON.parse(m[1]);
}

const python = (args) => execFileSync('/usr/bin/python3', args, {
  env: { ...process.env, PYTHONDONTWRITEBYTECODE: '1' }, maxBuffer: 64 << 20,
}).toString();

function probeFaces() {
  const dir = mkdtempSync(join(process.env.VT_WEB_TMP || tmpdir(), 'vt-probes-'));
  try {
    python([join(h.ROOT, 'tests', 'web', 'probe_faces.py'), dir]);
    return ['probe-1000', 'probe-1700'].map((name) => readFileSync(join(dir, name + '.ttf')).toString('base64'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// In the page: [{where, text, line, chars}] for every line of a text that measures differently
// with the two probes behind a chain, in either weight. `chars` are the code points that fall back
// measured alone; where none does, the grapheme clusters that do.
function measureAll({ chains, faces, probes, texts }) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)).buffer;
  return (async () => {
    await Promise.all(Object.entries(faces).map(async ([family, url]) => {
      document.fonts.add(await new FontFace(family, 'url(' + url + ') format("woff2")').load());
    }));
    await Promise.all(probes.map(async (data, k) => {
      document.fonts.add(await new FontFace('vt-probe-' + k, bytes(data)).load());
    }));
    const ctx = new OffscreenCanvas(8, 8).getContext('2d');
    const width = (text, chain, weight, k) => {
      ctx.font = weight + '100px ' + chain.map((f) => '"' + f + '"').join(',') + ',"vt-probe-' + k + '"';
      return ctx.measureText(text).width;
    };
    const fallsBack = (text, chain, weight) => width(text, chain, weight, 0) !== width(text, chain, weight, 1);
    const code = (s) => [...s].map((c) => 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0') + ' ' + c).join(' ');
    const clusters = (s) => [...new Intl.Segmenter('th', { granularity: 'grapheme' }).segment(s)].map((x) => x.segment);
    const out = [];
    for (const [path, chain] of Object.entries(chains)) {
      // A language's text is drawn with the chain its data file names; the others with every chain.
      for (const { where, text } of texts.filter((t) => t.face === undefined || t.face === path)) {
        for (const line of text.split('\n')) {
          const weight = ['', 'bold '].find((w) => fallsBack(line, chain, w));
          if (weight === undefined) continue;
          let chars = [...new Set(line)].filter((c) => fallsBack(c, chain, weight)).map(code);
          if (!chars.length) chars = clusters(line).filter((c) => fallsBack(c, chain, weight)).map(code);
          out.push({ font: path, where, line, weight: weight || 'normal', chars });
        }
      }
    }
    return out;
  })();
}

test('every text of the game is drawn by the page\'s own font faces, nothing by a fallback', async () => {
  const build = buildTable();
  const chains = Object.fromEntries(Object.entries(build.assets.fonts).map(([p, f]) => [p, f.families]));
  assert.ok(Object.keys(chains).length > 0, 'the page has no font chain');
  const faces = Object.fromEntries(Object.entries(build.faces).map(([f, x]) => [f, x.url]));
  const texts = python([join(h.ROOT, 'tools', 'lib', 'charset.py'), '--texts']).trim().split('\n').map((l) => JSON.parse(l));
  build.credits.split('\n').forEach((text, k) => { if (text.trim()) texts.push({ where: 'CREDITS.txt:' + (k + 1), text }); });
  assert.ok(texts.length > 600, `only ${texts.length} texts`);
  // The check itself: a snowman and a Devanagari syllable are in no face of the game.
  const control = [{ where: 'control', text: 'a\u2603' }, { where: 'control', text: '\u0915\u093e' }];

  const context = await env.chrome.browser.newContext(h.DESKTOP);
  const page = await context.newPage();
  await page.goto(env.server.url + 'manifest.webmanifest');
  const args = { chains, faces, probes: probeFaces() };
  const caught = await page.evaluate(measureAll, { ...args, texts: control });
  assert.deepEqual(caught.map((p) => p.chars),
    Object.keys(chains).flatMap(() => [['U+2603 ☃'], ['U+0915 क', 'U+093E ा']]),
    'the probe faces do not show a fallback');

  const problems = await page.evaluate(measureAll, { ...args, texts });
  await context.close();
  const shown = (line) => (line.length > 80 ? line.slice(0, 77) + '...' : line);
  assert.deepEqual(problems.map((p) => `${p.font} ${p.weight}: ${p.where}: "${shown(p.line)}" falls back at ${p.chars.join(', ')}`), []);
});

test('a chain only some languages use is declared by its unicode-range and never fetched by a page that does not show it', async () => {
  const build = buildTable();
  const lazy = Object.entries(build.faces).filter(([, f]) => f.range);
  assert.ok(lazy.length > 0, 'no face is left out of the first visit');
  const hans = build.assets.fonts['Fonts/NikumaruHans'];
  assert.deepEqual(hans.lazy, lazy.map(([family]) => family));
  // After its own first face the chain is the default chain's faces, one download for both.
  assert.deepEqual(hans.families.slice(1), build.assets.fonts['Fonts/Nikumaru'].families);

  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  const fetched = [];
  page.on('request', (r) => fetched.push(r.url()));
  await h.open(page, env.server.url);
  await h.press(page, 'BtnPlay');
  await h.quizPicture(page);
  await h.settle(page);
  const declared = await page.evaluate(() => [...document.fonts].map((f) => ({ family: f.family.replace(/"/g, ''), range: f.unicodeRange, status: f.status })));
  await context.close();
  for (const [family, face] of lazy) {
    assert.ok(!fetched.some((u) => u.endsWith(face.url)), `${family} was fetched`);
    const d = declared.find((f) => f.family === family);
    assert.ok(d, `${family} is not declared`);
    assert.equal(d.status, 'unloaded');
    assert.match(d.range, /^U\+[0-9A-F]/);
    assert.notEqual(d.range, 'U+0-10FFFF');
  }
});
