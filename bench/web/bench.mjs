// The browser build's benchmark (bench/web/run): a phone-sized first visit in fresh browser
// contexts (empty caches), beside a bare page that draws one canvas rectangle, in the same run.
//
// - bytes: every answer the page received during a first visit, as they came over the network
//   (brotli or gzip, headers included; the page's own requests, as Chromium reports their
//   encoded length), by kind: home screen up, then Play and the first round's picture on screen
//   (sounds start downloading with that first press, since browsers allow sound only then). The
//   game's context runs without the service worker, so that every fetch is the page's own and
//   counted; its cache fill would find every file in the HTTP cache (all were just fetched, and
//   hashed files are immutable), so it adds nothing.
// Both pages are served by tazuline-db --www, the game's own server.
// - navigation to the first frame and to the first complete frame (every picture in it drawn),
//   beside the bare page, the bare page that first waits for the game's wasm (fetched and
//   compiled: the least any page running the game's code waits), and a later visit of the game
//   in the same browser (its files from the HTTP cache); each when its drawing calls were made
//   and when the browser had rendered it (a picture the canvas decodes at its first draw costs
//   the rendering, not the calls). The bar is on the game's first complete frame against the
//   compiled-code page's first frame: what the game adds once its code is in (its fonts, its
//   start-up, its first frame), which no page running the game's code can avoid waiting for
// - a frame's cost (the World frame and its drawing) while the settings panel opens
// - a phone on a slow mobile network: the network throttled by Chromium's own emulation (150 ms
//   round trip, 1.6 Mbit/s = 200,000 bytes/s both ways; the CPU as it is), THROTTLED_RUNS cold
//   visits of the game interleaved with as many of the bare page: navigation to a pressable Play
//   (the game's mark "vt-play-ready": Play drawn and a press at its centre reaching it) and to
//   the first complete frame (the whole home screen drawn), and the bytes received before each
//   (as the network sent them, headers included), beside the bare page's first frame.
//   Every byte shares the one slow link, so what the first frame needs must come first.
// Bars: a first visit (the home screen up, then Play and the first round) of at most MAX_BYTES;
// the wasm as sent at most MAX_WASM_BYTES and the home screen's bytes at most MAX_HOME_BYTES
// (for an English player: the faces of other scripts are declared for their characters only);
// throttled, Play pressable by MAX_SLOW_PLAY_MS and the home screen complete by MAX_SLOW_HOME_MS
// (medians); on loopback, the first complete frame against the compiled-code page as below.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import * as h from '../../tests/web/harness.mjs';

const RUNS = Math.max(1, Number(process.argv[2]) || 7);
const THROTTLED_RUNS = Math.max(1, Number(process.argv[3]) || 9);
const MAX_BYTES = 1.5e6;
const MAX_WASM_BYTES = 165 * 1024;  // as sent (brotli); 159 KB now
const MAX_HOME_BYTES = 270 * 1024;  // the median received by the complete home screen; 258 KB now
const MAX_SLOW_PLAY_MS = 1200;
const MAX_SLOW_HOME_MS = 1500;
// A phone on a slow mobile network, as Chromium's network emulation gives it.
const SLOW = { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 200000 };
const MAX_RATIO = 3;  // the game's first complete frame against the compiled-code page's first

const BARE = `<!doctype html><html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;background:#000}canvas{display:block;width:100%;height:100%}</style>
</head><body><canvas id="c"></canvas><script>
var c = document.getElementById('c'), d = devicePixelRatio || 1;
c.width = Math.round(innerWidth * d); c.height = Math.round(innerHeight * d);
var g = c.getContext('2d', { alpha: false }), n = 0;
window.bare = { first: 0, rendered: 0, costs: [] };
// The first task after the browser rendered the first frame (as the game's vtTest.timings()).
function rendered(inFrame) {
  var post = function () {
    var ch = new MessageChannel();
    ch.port1.onmessage = function () { bare.rendered = performance.now(); };
    ch.port2.postMessage(0);
  };
  if (inFrame) post(); else requestAnimationFrame(post);
}
requestAnimationFrame(function frame(stamp) {
  var t0 = performance.now();
  g.fillStyle = '#000'; g.fillRect(0, 0, c.width, c.height);
  g.fillStyle = '#FF8A3D'; g.fillRect(40 + (n++ % 200), 40, 200, 120);
  var t1 = performance.now();
  if (!bare.first) { bare.first = t1; rendered(stamp !== undefined); } else bare.costs.push(t1 - t0);
  if (bare.costs.length < 60) requestAnimationFrame(frame);
});
</script></body></html>`;

// The bare page once more, but its rectangle waits for the game's code: the wasm fetched from the
// same server (preloaded, as the game's page does) and compiled, and the rectangle drawn at once
// (as the game draws its first frame as soon as it is set up). What a page that runs any of the
// game's code must wait for before it can draw, whatever the code then does.
const CODE = (wasm) => BARE
  .replace('</style>', `</style>\n<link rel="preload" href="${wasm}" as="fetch" type="application/wasm" crossorigin>`)
  .replace('requestAnimationFrame(function frame(stamp) {', `WebAssembly.compileStreaming(fetch('${wasm}')).then(function () {
(function frame(stamp) {`)
  .replace(/\}\);\n<\/script>/, '})();\n});\n</script>');

function kindOf(path) {
  if (/\/a\/tazuline\.[0-9a-f]+\.wasm$/.test(path)) return 'wasm';
  if (/\/a\/tazuline\.[0-9a-f]+\.js$/.test(path)) return 'js';
  if (/\.woff2$/.test(path)) return 'fonts';
  if (/\/a\/Quizs-/.test(path)) return 'first picture';
  if (/\/a\/UI-home-/.test(path)) return 'home pictures';
  if (/\/a\/UI-/.test(path)) return 'other pictures';
  if (/\/a\/icon-/.test(path)) return 'icons';
  if (/\/a\/Sounds-/.test(path)) return 'sounds';
  return 'page';  // index.html with its loader, settings.json, the manifest, the service worker
}

// The encoded bytes of every response the page receives, by URL path.
async function countBytes(context, page) {
  const cdp = await context.newCDPSession(page);
  const urls = new Map(), got = [];
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, new URL(e.response.url).pathname));
  cdp.on('Network.loadingFinished', (e) => got.push({ path: urls.get(e.requestId) || '?', bytes: e.encodedDataLength }));
  await cdp.send('Network.enable');
  return got;
}

// A fresh phone context whose network is throttled to SLOW before the page is opened, and the
// bytes it receives over time: `before(ms)` sums what had arrived by `ms` after the navigation
// started (the page's own clock: performance.now()), whole responses and the chunks of those
// still arriving.
async function slowPage() {
  const context = await chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const chunks = [], done = new Map();
  let origin = null;  // the navigation's start on the network's clock (s)
  cdp.on('Network.requestWillBeSent', (e) => {
    if (origin === null && e.type === 'Document') origin = { ticks: e.timestamp, wall: e.wallTime };
  });
  cdp.on('Network.dataReceived', (e) => chunks.push({ id: e.requestId, at: e.timestamp, bytes: e.encodedDataLength }));
  cdp.on('Network.loadingFinished', (e) => done.set(e.requestId, { at: e.timestamp, bytes: e.encodedDataLength }));
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', SLOW);
  return {
    context, page,
    // Bytes by `ms` on the page's clock (timeOrigin: the page's epoch ms) after its navigation.
    before(ms, timeOrigin) {
      const until = origin.ticks + (timeOrigin + ms) / 1000 - origin.wall;
      let bytes = 0;
      for (const d of done.values()) if (d.at <= until) bytes += d.bytes;
      for (const c of chunks) {
        const d = done.get(c.id);
        if (c.at <= until && !(d && d.at <= until)) bytes += c.bytes;
      }
      return bytes;
    },
  };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
};
const pct = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};

const bareDir = mkdtempSync(join(process.env.VT_WEB_TMP || '/tmp', 'vt-bare-'));
writeFileSync(join(bareDir, 'index.html'), BARE);
// The code page beside it, with copies of the game's wasm (and its brotli form) at the same path.
const wasm = /<link rel="preload" href="([^"]+\.wasm)"/.exec(readFileSync(join(h.WWW, 'index.html'), 'utf8'))[1];
const codeDir = join(bareDir, 'code');
mkdirSync(join(codeDir, dirname(wasm)), { recursive: true });
writeFileSync(join(codeDir, 'index.html'), CODE(wasm));
for (const f of [wasm, wasm + '.br']) if (existsSync(join(h.WWW, f))) copyFileSync(join(h.WWW, f), join(codeDir, f));
const server = await h.serve(h.WWW);
const bareServer = await h.serve(bareDir);
const codeUrl = bareServer.url + 'code/';
const chrome = await h.launch();
const results = { codeFirst: [], codeRendered: [], bareFirst: [], bareRendered: [], gameRendered: [], gameFirst: [], gameComplete: [], gameAgain: [], gameCosts: [], bareCosts: [], bytes: null,
  playReady: [], slowBare: [], slowBareBytes: [], slowPlay: [], slowHome: [], slowPlayBytes: [], slowHomeBytes: [] };
try {
  for (let run = 0; run < RUNS; ++run) {
    // The bare page.
    let context = await chrome.browser.newContext(h.PHONE);
    let page = await context.newPage();
    await page.goto(bareServer.url);
    const bare = await h.waitFor('the bare page', () => page.evaluate(() => window.bare.costs.length >= 60 && window.bare));
    results.bareFirst.push(bare.first);
    results.bareRendered.push(bare.rendered);
    results.bareCosts.push(...bare.costs);
    await context.close();

    // The bare page that waits for the game's code.
    context = await chrome.browser.newContext(h.PHONE);
    page = await context.newPage();
    await page.goto(codeUrl);
    const code = await h.waitFor('the code page', () => page.evaluate(() => window.bare.rendered > 0 && window.bare));
    results.codeFirst.push(code.first);
    results.codeRendered.push(code.rendered);
    await context.close();

    // The game.
    context = await chrome.browser.newContext({ ...h.PHONE, serviceWorkers: 'block' });
    page = await context.newPage();
    const served = await countBytes(context, page);
    await h.open(page, server.url);
    const t = await h.waitFor('the first complete frame', () => page.evaluate(() => {
      const t = window.vtTest.timings();
      return t.firstCompleteRendered > 0 && t;
    }));
    results.gameFirst.push(t.firstFrame);
    results.gameComplete.push(t.firstComplete);
    results.gameRendered.push(t.firstCompleteRendered);
    results.playReady.push(t.playReady || t.firstFrame);
    await h.settle(page);

    await page.evaluate(() => window.vtTest.recordCosts(true));
    await h.press(page, 'BtnSettings', { touch: true });
    await h.settle(page);
    results.gameCosts.push(...(await page.evaluate(() => window.vtTest.recordCosts(false))));
    await h.press(page, 'BtnClose', { touch: true });
    await h.waitFor('the panel to close', async () => !h.find(await h.tree(page), 'BtnClose'));

    await h.press(page, 'BtnPlay', { touch: true });
    await h.quizPicture(page);
    await h.settle(page);
    await new Promise((r) => setTimeout(r, 500));  // sounds and the worker's cache fill finish
    if (!results.bytes) {
      results.bytes = {};
      for (const { path, bytes } of served) {
        const k = kindOf(path);
        results.bytes[k] = (results.bytes[k] || 0) + bytes;
      }
      results.requests = served.length;
    }

    // A later visit: the same page opened again in the same browser, its hashed files from the
    // HTTP cache (immutable) and the page itself revalidated.
    await page.goto(server.url);
    results.gameAgain.push((await h.waitFor('the later visit\'s first complete frame', () => page.evaluate(() => {
      const t = window.vtTest && window.vtTest.timings();
      return t && t.firstCompleteRendered > 0 && t;
    }))).firstCompleteRendered);
    await context.close();
  }

  // The slow network: the bare page and the game, one cold visit of each in turn.
  for (let run = 0; run < THROTTLED_RUNS; ++run) {
    let slow = await slowPage();
    await slow.page.goto(bareServer.url);
    const bare = await h.waitFor('the bare page (throttled)', () => slow.page.evaluate(() => window.bare.rendered > 0 &&
      { first: window.bare.first, origin: performance.timeOrigin }), 30000);
    results.slowBare.push(bare.first);
    results.slowBareBytes.push(slow.before(bare.first, bare.origin));
    await slow.context.close();

    slow = await slowPage();
    await h.open(slow.page, server.url);
    const t = await h.waitFor('the home screen complete (throttled)', () => slow.page.evaluate(() => {
      const t = window.vtTest.timings();
      // (A page built before the game gave its Play mark: Play took presses from the first frame.)
      return t.firstComplete > 0 && (t.playReady > 0 || t.playReady === undefined) &&
        { ...t, playReady: t.playReady || t.firstFrame, origin: performance.timeOrigin };
    }), 30000);
    results.slowPlay.push(t.playReady);
    results.slowHome.push(t.firstComplete);
    results.slowPlayBytes.push(slow.before(t.playReady, t.origin));
    results.slowHomeBytes.push(slow.before(t.firstComplete, t.origin));
    await slow.context.close();
  }
} finally {
  await chrome.close();
  await server.close();
  await bareServer.close();
  rmSync(bareDir, { recursive: true, force: true });
}

const kb = (n) => (n / 1024).toFixed(1).padStart(8) + ' KB';
const total = Object.values(results.bytes).reduce((a, b) => a + b, 0);
console.log(`first visit, as received (brotli/gzip, headers included), ${results.requests} responses:`);
for (const k of ['page', 'js', 'wasm', 'fonts', 'home pictures', 'other pictures', 'first picture', 'icons', 'sounds'])
  console.log(`  ${k.padEnd(14)}${kb(results.bytes[k] || 0)}`);
console.log(`  ${'total'.padEnd(14)}${kb(total)}   (bar: ${(MAX_BYTES / 1e6).toFixed(1)} MB = ${kb(MAX_BYTES).trim()})`);
const bareFirst = median(results.bareFirst), bareRendered = median(results.bareRendered);
const codeFirst = median(results.codeFirst), codeRendered = median(results.codeRendered);
const complete = median(results.gameComplete), rendered = median(results.gameRendered);
console.log(`navigation to the first frame, median of ${RUNS} (headless chromium, 360x640 @2x): when its`);
console.log('drawing calls were made, and when the browser had rendered it (the first task after that frame)');
const cell = (ms, base) => (ms.toFixed(1) + ' ms').padStart(10) + (base ? ` (${(ms / base).toFixed(2)}x)` : '').padEnd(9);
const row = (what, drawn, shown) =>
  console.log(`  ${what.padEnd(44)}${drawn === null ? ''.padStart(19) : cell(drawn, bareFirst)}${shown === null ? '' : cell(shown, bareRendered)}`);
console.log(`  ${''.padEnd(44)}${'drawn'.padStart(10)}${''.padEnd(9)}${'rendered'.padStart(10)}`);
row('bare page (one rectangle)', bareFirst, bareRendered);
row('bare page once the game\'s wasm is compiled', codeFirst, codeRendered);
row('game, first frame', median(results.gameFirst), null);
row('game, Play pressable', median(results.playReady), null);
row('game, first complete frame', complete, rendered);
row('game, a later visit (HTTP cache)', null, median(results.gameAgain));
console.log(`  game's first complete frame against the compiled-code page's first: drawn ${(complete / codeFirst).toFixed(2)}x, ` +
            `rendered ${(rendered / codeRendered).toFixed(2)}x (bar: ${MAX_RATIO}x, either way)`);
console.log(`frame cost while the settings panel opens (${results.gameCosts.length} frames):`);
console.log(`  game  p50 ${median(results.gameCosts).toFixed(3)} ms  p95 ${pct(results.gameCosts, 0.95).toFixed(3)} ms  max ${Math.max(...results.gameCosts).toFixed(3)} ms`);
console.log(`  bare  p50 ${median(results.bareCosts).toFixed(3)} ms  p95 ${pct(results.bareCosts, 0.95).toFixed(3)} ms  (one moving rectangle)`);

const slowPlay = median(results.slowPlay), slowHome = median(results.slowHome);
const wasmBytes = statSync(join(h.WWW, existsSync(join(h.WWW, wasm + '.br')) ? wasm + '.br' : wasm)).size;
console.log(`a phone on a slow network (${SLOW.latency} ms round trip, ${SLOW.downloadThroughput * 8 / 1e6} Mbit/s), ` +
            `median of ${THROTTLED_RUNS} cold visits each, interleaved:`);
console.log(`  ${''.padEnd(44)}${'at'.padStart(10)}${'received'.padStart(12)}`);
const slowRow = (what, ms, bytes) => console.log(`  ${what.padEnd(44)}${(ms.toFixed(0) + ' ms').padStart(10)}${kb(bytes)}`);
slowRow('bare page, first frame', median(results.slowBare), median(results.slowBareBytes));
slowRow(`game, Play pressable (bar ${MAX_SLOW_PLAY_MS} ms)`, slowPlay, median(results.slowPlayBytes));
slowRow(`game, home screen complete (bar ${MAX_SLOW_HOME_MS} ms)`, slowHome, median(results.slowHomeBytes));
console.log(`  the wasm as sent ${kb(wasmBytes).trim()} (bar ${kb(MAX_WASM_BYTES).trim()}); ` +
            `the home screen's bytes ${kb(median(results.slowHomeBytes)).trim()} (bar ${kb(MAX_HOME_BYTES).trim()})`);

let failed = false;
for (const [what, got, bar, unit] of [
  ['the wasm as sent', wasmBytes, MAX_WASM_BYTES, 'bytes'],
  ['the home screen\'s first visit', median(results.slowHomeBytes), MAX_HOME_BYTES, 'bytes'],
  ['throttled, Play is pressable at', slowPlay, MAX_SLOW_PLAY_MS, 'ms'],
  ['throttled, the home screen is complete at', slowHome, MAX_SLOW_HOME_MS, 'ms']]) {
  if (got > bar) {
    console.log(`FAIL: ${what} ${Math.round(got)} ${unit}, over the bar of ${bar} ${unit}`);
    failed = true;
  }
}
if (total > MAX_BYTES) {
  console.log(`FAIL: a first visit downloads ${(total / 1e6).toFixed(2)} MB, more than ${MAX_BYTES / 1e6} MB`);
  failed = true;
}
for (const [what, game, code] of [['drawn', complete, codeFirst], ['rendered', rendered, codeRendered]]) {
  if (game > MAX_RATIO * code) {
    console.log(`FAIL: the first complete frame is ${what} ${(game / code).toFixed(2)}x as late as the compiled-code page's first (bar ${MAX_RATIO}x)`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
