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
    await Promise.all(faces.map(async ([family, url, range]) => {
      document.fonts.add(await new FontFace(family, 'url(' + url + ') format("woff2")', range ? { unicodeRange: range } : {}).load());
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
  const faces = Object.entries(build.faces).map(([k, x]) => [x.family || k, x.url, x.range]);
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

// A first visit's face downloads: before the first complete frame (the page's mark) and by the
// end of the first round, by the stored language, the faces by their build table keys.
async function faceFetches(prefs, play) {
  const build = buildTable();
  const context = await env.chrome.browser.newContext(h.PHONE);
  if (prefs !== undefined) await context.addInitScript((p) => localStorage.setItem('tazuline:prefs', p), prefs);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  const first = await page.evaluate(() => {
    const mark = performance.getEntriesByName('vt-first-complete', 'mark')[0].startTime;
    return performance.getEntriesByType('resource').filter((r) => r.startTime < mark).map((r) => r.name);
  });
  if (play) {
    await h.press(page, 'BtnPlay');
    await h.quizPicture(page);
  }
  await h.settle(page);
  // The faces every language draws soon are asked for when the first complete frame's mark is
  // observed, which may come after the page went idle: give them a moment (a face never fetched
  // still fails below).
  const soon = Object.values(build.faces).filter((f) => f.soon).map((f) => f.url);
  await page.waitForFunction((urls) => {
    const names = performance.getEntriesByType('resource').map((r) => r.name);
    return urls.every((u) => names.some((n) => n.endsWith(u)));
  }, soon, { timeout: 5000 }).catch(() => {});
  const all = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name));
  await context.close();
  const keys = (urls) => Object.keys(build.faces).filter((k) => urls.some((u) => u.endsWith(build.faces[k].url))).sort();
  return { build, first: keys(first), round: keys(all) };
}

test('the first frame fetches only its own faces, or the chosen language\'s besides; the rest when drawn', async () => {
  const build = buildTable();
  const firstFrame = Object.keys(build.faces).filter((k) => !build.faces[k].lazy).sort();
  assert.ok(firstFrame.length > 0 && firstFrame.length < Object.keys(build.faces).length);
  const lang = build.languages;
  const cases = [
    ['English, nothing stored', undefined, [], true],
    ['Thai', '{"format":1,"values":{"KEY_LANGUAGE":1}}', lang['1']],
    ['a value naming no language (read as Thai)', '{"format":1,"values":{"KEY_LANGUAGE":77}}', lang[build.fallbackLanguage]],
    ['Simplified Chinese', '{"format":1,"values":{"KEY_LANGUAGE":2}}', lang['2']],
    ['not our item', 'garbage', []],
  ];
  assert.ok(lang['1'].includes('vt-Nikumaru-1'), 'Thai is not loaded ahead for a Thai player');
  assert.ok(lang['2'].includes('vt-NikumaruHans-0'));
  for (const [what, prefs, extra, play] of cases) {
    const { first, round } = await faceFetches(prefs, play);
    assert.deepEqual(first, [...new Set([...firstFrame, ...extra])].sort(), what);
    // The quiz draws kana: the default chain's other part is in once the home screen is
    // complete; Thai and the Chinese chain only where the language shows them.
    const soon = Object.keys(build.faces).filter((k) => build.faces[k].soon);
    for (const k of soon) assert.ok(round.includes(k), `${what}: ${k} not fetched by the first round`);
    for (const k of ['vt-Nikumaru-1', 'vt-NikumaruHans-0']) {
      if (!extra.includes(k)) assert.ok(!round.includes(k), `${what}: ${k} was fetched`);
    }
  }
});

test('a face declared for its characters is fetched when a label draws one, and the frame drawn again', async () => {
  const build = buildTable();
  const thai = build.faces['vt-Nikumaru-1'];
  assert.ok(thai && thai.lazy && /U\+E/.test(thai.range), 'Thai is not declared by its range');
  const context = await env.chrome.browser.newContext(h.PHONE);
  const page = await context.newPage();
  await h.open(page, env.server.url);
  const status = () => page.evaluate(() => [...document.fonts].find((f) => f.family.replace(/"/g, '') === 'vt-Nikumaru-1').status);
  assert.equal(await status(), 'unloaded');
  await h.press(page, 'BtnSettings');
  await h.press(page, 'BtnLanguage');  // the language list names Thai in Thai
  await h.settle(page);
  assert.equal(await status(), 'loaded');
  await context.close();
});
