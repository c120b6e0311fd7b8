// The page's loader: checks for WebAssembly, downloads the game's code and fonts with a progress
// bar, reads settings.json beside the page, starts the game on the canvas and registers the
// service worker (offline play after one visit), which it asks to fetch the rest of the game once
// the first frame is drawn. A failed download says so and offers a reload.
(function () {
  'use strict';
  // Written by the web build: hashed URLs and sizes of the code, fonts, pictures and sounds.
  var BUILD = /*@BUILD@*/ null;

  var cover = document.getElementById('cover');
  var fill = document.getElementById('fill');
  var bar = document.getElementById('bar');
  var status = document.getElementById('status');
  var message = document.getElementById('message');
  var retry = document.getElementById('retry');
  var started = false;
  var module = null;

  function show(text, canRetry) {
    cover.hidden = false;
    bar.hidden = true;
    status.hidden = true;
    message.hidden = false;
    message.textContent = text;
    retry.hidden = !canRetry;
  }
  function fail(text) {
    show(text, true);
    window.vtLoadError = text;
  }
  retry.addEventListener('click', function () { location.reload(); });

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    show('This browser cannot run the game: it has no WebAssembly. Please open the page in a current browser.', false);
    window.vtLoadError = 'no WebAssembly';
    return;
  }
  if (!BUILD) {
    fail('This page was not built: run scripts/web.');
    return;
  }

  // The faces loaded before the game starts: those of the first frame, and those the language the
  // player has chosen needs (BUILD.languages, by the stored KEY_LANGUAGE; a value naming no
  // language reads as BUILD.fallbackLanguage, as the game reads it).
  var firstFaces = {};
  (function () {
    var value = storedLanguage();
    var known = BUILD.languages || {};
    var want = value === null ? [] : known[value] || known[BUILD.fallbackLanguage] || [];
    Object.keys(BUILD.faces).forEach(function (k) { if (!BUILD.faces[k].lazy || want.indexOf(k) >= 0) firstFaces[k] = true; });
  })();
  var total = BUILD.wasm.size + BUILD.js.size;  // uncompressed, as the body streams count them
  Object.keys(firstFaces).forEach(function (k) { total += BUILD.faces[k].size; });
  // The bar follows the downloads at most once per animation frame: a style change per network
  // chunk would cost the page's one thread time the start-up needs.
  var done = 0, shown = -1, drawPending = false;
  function drawBar() {
    drawPending = false;
    var pct = Math.min(100, Math.round((done / Math.max(1, total)) * 100));
    if (pct === shown) return;
    shown = pct;
    fill.style.width = pct + '%';
    bar.setAttribute('aria-valuenow', String(pct));
  }
  function progress(n) {
    done += n;
    homeDue();
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(drawBar);
    }
  }

  function fetchOk(url) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
      return r;
    });
  }
  function script(url) {
    return new Promise(function (ok, bad) {
      var s = document.createElement('script');
      s.src = url;
      s.onload = function () { progress(BUILD.js.size); ok(); };
      s.onerror = function () { bad(new Error(url + ': not loaded')); };
      document.head.appendChild(s);
    });
  }
  // The saved language (engine/backend/web/LocalStoragePrefs.h: the one item, or an earlier build's
  // item per value) as the decimal text of its value; null when none is stored or it cannot be
  // read (the game then starts in English, or reports the storage itself).
  function storedLanguage() {
    try {
      var item = window.localStorage.getItem('tazuline:prefs');
      var v = item ? JSON.parse(item).values.KEY_LANGUAGE : undefined;
      if (v === undefined) v = window.localStorage.getItem('tazuline:prefs:KEY_LANGUAGE');
      return v === null || v === undefined ? null : String(v);
    } catch (e) {
      return null;
    }
  }
  // Canvas text does not wait for web fonts: the first frame's faces (firstFaces) are loaded
  // before the game starts. The others are declared with their unicode-range and handed to the
  // game (vtPage.lazyFaces), which fetches one the first time a label draws a character of its
  // range, or every face of a chain only some languages use the first time a label uses that
  // chain (web_backend.js); those every language's labels draw (soon: the kana) are fetched once
  // the first frame is complete, so that the quiz has them.
  var lazyFaces = [];
  function faces() {
    var firstFamilies = {};
    Object.keys(firstFaces).forEach(function (k) { firstFamilies[BUILD.faces[k].family || k] = true; });
    return Promise.all(Object.keys(BUILD.faces).map(function (key) {
      var f = BUILD.faces[key], family = f.family || key;
      var face = new FontFace(family, 'url(' + f.url + ') format("woff2")', f.range ? { display: 'block', unicodeRange: f.range } : { display: 'block' });
      if (!firstFaces[key]) {
        document.fonts.add(face);
        lazyFaces.push({ face: face, family: family, range: f.range, box: f.box, soon: !!f.soon, whole: !firstFamilies[family] });
        return null;
      }
      return face.load().then(function (loaded) {
        document.fonts.add(loaded);
        progress(f.size);
        if (!f.family) warmFace(family);  // a family cut by range: measured with its first part
      });
    })).then(function () {
      // A family cut by range is measured once its first frame's part is in.
      Object.keys(firstFaces).forEach(function (k) { if (BUILD.faces[k].family && !faceBoxes[BUILD.faces[k].family]) warmFace(BUILD.faces[k].family); });
    });
  }
  function soonFaces() {
    lazyFaces.forEach(function (l) {
      if (l.soon && l.face.status === 'unloaded') l.face.load().catch(function () { /* the game reports it when it draws them */ });
    });
  }
  // What the browser makes lazily on first use is made while the code still downloads, so the
  // game's start finds it ready: the canvas's 2D context and its backing store (made by the first
  // fill, at the size the backend gives it), the page's storage, and each face's box, which the
  // backend takes instead of measuring it (engine/backend/web/web_backend.js measureFace: the
  // same measurement).
  var faceBoxes = {}, measurer = null;
  function warmCanvas() {
    var c = document.getElementById('game'), r = c.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    c.width = Math.max(1, Math.round(r.width * dpr));
    c.height = Math.max(1, Math.round(r.height * dpr));
    var ctx = c.getContext('2d', { alpha: false });
    if (!ctx) return;  // the backend says so when it starts
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, c.width, c.height);
  }
  // The first use of localStorage loads the page's stored items from the browser, a wait on the
  // page's thread; a storage the browser refuses is the game's to report.
  function warmStorage() {
    try {
      void window.localStorage.length;
    } catch (e) { /* reported by the game's first read */ }
  }
  function warmFace(family) {
    if (!measurer) measurer = document.createElement('canvas').getContext('2d');
    ['', 'bold '].forEach(function (weight) {
      measurer.font = weight + '100px "' + family + '"';
      var t = measurer.measureText('Hg');
      faceBoxes[weight + family] = [t.fontBoundingBoxAscent || 80, t.fontBoundingBoxDescent || 20];
    });
  }
  // settings.json beside the page is optional: missing (or unreadable) gives the defaults. A page
  // served by the game's database server without one gets the database's answer for that path,
  // null: no file either.
  function text(url) {
    return fetch(url, { cache: 'no-cache' }).then(function (r) { return r.ok ? r.text() : ''; }, function () { return ''; })
      .then(function (t) { return t.trim() === 'null' ? '' : t; });
  }

  // The code compiles while it downloads (where the browser can): the network's answer goes to the
  // compiler as it is, and a copy of its body is only counted into the bar.
  function compile() {
    return fetchOk(BUILD.wasm.url).then(function (r) {
      if (!WebAssembly.compileStreaming || !r.body || typeof r.clone !== 'function') {
        return r.arrayBuffer().then(function (b) { progress(b.byteLength); return WebAssembly.compile(b); });
      }
      var reader = r.clone().body.getReader();
      (function count() {
        reader.read().then(function (c) {
          if (c.done) return;
          progress(c.value.length);
          count();
        }, function () { /* the compile reports the failure */ });
      })();
      return WebAssembly.compileStreaming(r);
    });
  }
  // The interface's pictures, decoded off the page's thread by the page's image decoder, handed
  // to the game as vtPage.pictures (url -> {image (once decoded, else null), ready (a promise of
  // it, or of null when it could not be decoded: the game then loads it itself)}). (createImageBitmap
  // decodes on the browser's general worker threads, which the code's compiling keeps busy: the
  // first complete frame came 25 ms later with it.)
  function decode(url) {
    var img = new Image();
    img.decoding = 'async';
    img.src = url;
    return typeof img.decode === 'function' ? img.decode().then(function () { return img; })
      : Promise.reject(new Error('this browser has no Image.decode'));
  }
  function warnUndecoded(url, e) {
    console.warn('[web] the interface pictures ' + url + ' were not decoded ahead (' + (e && e.message ? e.message : e) +
                 '); they are loaded again when drawn');
    return null;
  }
  // Every interface picture whole (BUILD.atlases), for the other screens and panels: asked for
  // once the home screen is complete, or as soon as the game draws a picture the home screen's
  // atlas does not have (`want`), so it never shares the network with what the first frame needs.
  function laterPictures() {
    var out = {}, go = null;
    var started = new Promise(function (ok) { go = ok; });
    (BUILD.atlases || []).forEach(function (url) {
      var a = out[url] = { image: null, ready: null, want: go };
      a.ready = started.then(function () { return decode(url); }).then(function (img) {
        a.image = img;
        return img;
      }, function (e) { return warnUndecoded(url, e); });
    });
    return { pictures: out, start: go };
  }
  // The home screen's pictures at the canvas's scale (BUILD.home: the smallest at least as fine
  // as the canvas's device pixels per unit, else the finest), WebP, else its PNG: {url, rects,
  // ready (a promise of the decoded image or null)}, asked for by `start`.
  function homePictures() {
    var c = document.getElementById('game').getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    var scale = Math.min(c.width * dpr / 720, c.height * dpr / 1280);
    var all = (BUILD.home || []).slice().sort(function (a, b) { return a.scale - b.scale; });
    var pick = all.filter(function (h) { return h.scale >= scale - 0.01; })[0] || all[all.length - 1];
    if (!pick) return null;
    var home = { url: pick.url, rects: pick.rects, image: null, ready: null, start: null };
    home.ready = new Promise(function (ok) { home.start = ok; }).then(function () {
      return decode(pick.url).catch(function () { home.url = pick.png; return decode(pick.png); });
    }).then(function (img) {
      home.image = img;
      return img;
    }, function (e) { return warnUndecoded(pick.png, e); });
    return home;
  }
  // The home pictures are asked for one round trip before the code's and fonts' last bytes are
  // in (the rate they arrive at so far and the page's own round trip tell when), so they come
  // right after them instead of sharing the network with them; at the latest when all are in.
  var firstChunkAt = 0, firstChunkDone = 0;
  function roundTrip() {
    var nav = performance.getEntriesByType && performance.getEntriesByType('navigation')[0];
    return nav && nav.responseStart > nav.requestStart ? nav.responseStart - nav.requestStart : 0;
  }
  function homeDue() {
    if (!home || homeAsked) return;
    var now = performance.now();
    if (!firstChunkAt) {
      firstChunkAt = now;
      firstChunkDone = done;
    }
    // (The rate needs some arrivals after the first to mean anything.)
    var rate = now - firstChunkAt >= 20 ? (done - firstChunkDone) / (now - firstChunkAt) : 0;  // bytes per ms
    if (done >= total || (rate > 0 && total - done <= rate * roundTrip())) askHome();
  }
  var homeAsked = false;
  function askHome() {
    if (!home || homeAsked) return;
    homeAsked = true;
    home.start();
  }
  // The game starts once its code, fonts and settings are in, and the home pictures, but waits
  // for them at most PICTURES_GRACE_MS past the rest: a decode that finishes while the game
  // starts only reaches the page's thread once the game's start-up (instantiating, main and the
  // first frame: one task of some 30-40 ms) is over, so a first frame that waits a few ms for them
  // is complete sooner than one drawn without them. Pictures later than that (a slow network)
  // are drawn when they come.
  var PICTURES_GRACE_MS = 40;
  function withPictures(rest) {
    return rest.then(function (got) {
      if (!home) return got;
      askHome();
      return Promise.race([home.ready, new Promise(function (ok) { setTimeout(ok, PICTURES_GRACE_MS); })])
        .then(function () { return got; });
    });
  }
  // Calls `then` once the game's first complete frame is drawn (the page's loop marks it).
  function onMark(name, then) {
    var seen = function () { return performance.getEntriesByName(name, 'mark').length > 0; };
    (function look() {
      if (seen()) then();
      else setTimeout(look, 50);
    })();
  }

  status.textContent = 'Loading the game…';
  warmCanvas();
  warmStorage();
  var stamp = function (name, p) { return p.then(function (v) { performance.mark('vt-' + name); return v; }); };
  var home = homePictures();
  var later = laterPictures();
  if (home) stamp('pictures', home.ready);
  onMark('vt-first-complete', later.start);
  onMark('vt-first-complete', soonFaces);
  if (home) home.ready.then(function (img) { if (!img) later.start(); });
  else later.start();
  withPictures(Promise.all([stamp('compiled', compile()), stamp('script', script(BUILD.js.url)), stamp('faces', faces()), stamp('settings', text('settings.json'))]))
    .then(function (got) {
      performance.mark('vt-downloaded');
      status.textContent = 'Starting…';
      return window.createTazuline({
        instantiateWasm: function (imports, done) {
          WebAssembly.instantiate(got[0], imports).then(function (instance) { done(instance, got[0]); },
            function (e) { fail('The game could not start (' + e.message + '). Reload the page to try again.'); });
          return {};
        },
        vtPage: {
          canvas: document.getElementById('game'),
          manifest: BUILD.assets,
          pictures: later.pictures,
          home: home,
          faceBoxes: faceBoxes,
          lazyFaces: lazyFaces,
          settings: got[3],
          credits: BUILD.credits,
          onQuit: function () { show('Thanks for playing! Reload the page to play again.', true); retry.textContent = 'Play again'; },
        },
        print: function (t) { console.log(t); },
        // The game's log lines reach the console with their own level (web_backend.js
        // vt_js_log); the runtime's stderr carries only its own failures.
        printErr: function (t) { console.error(t); },
        onAbort: function (what) { fail('The game stopped unexpectedly (' + what + '). Reload the page to go on.'); },
      });
    })
    .then(function (m) {
      performance.mark('vt-started');
      module = m;
      started = true;
      cover.hidden = true;
      document.getElementById('game').focus();
      registerWorker();
    })
    .catch(function (e) {
      console.error(e);
      if (!started) fail('The game could not be downloaded (' + (e && e.message ? e.message : e) + '). Check the connection and reload the page.');
    });

  // Whatever is pending is kept when the page goes away or to the background.
  function flush() { if (module && module._vt_flush) module._vt_flush(); }
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () { if (document.hidden) flush(); });

  // The worker is registered once the first complete frame is drawn: its install fetches the
  // shell, which must not share the network with what that frame needs.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.addEventListener('message', fromWorker);
    navigator.serviceWorker.startMessages();
    afterFirstFrame(function () {
      navigator.serviceWorker.register('sw.js').catch(function (e) {
        console.warn('[web] no offline play: the service worker was refused (' + e.message + ')');
      });
      navigator.serviceWorker.ready.then(function (registration) {
        if (registration.active) registration.active.postMessage({ type: 'vt-fill', urls: laterFiles() });
      });
    });
  }

  // What the shell leaves out, for the worker to fetch in the background: the interface atlases
  // (the page has them by then, from the HTTP cache), every sound (the form this browser plays:
  // Opus, else the WAV; both when it cannot tell) and every picture outside the interface
  // atlases, the sounds before the pictures (few and small).
  function laterFiles() {
    var assets = BUILD.assets, urls = (BUILD.atlases || []).slice();
    var opus = document.createElement('audio').canPlayType('audio/ogg; codecs="opus"');
    Object.keys(assets.sounds).forEach(function (k) {
      var s = assets.sounds[k];
      if (opus !== '' || !s.fallback) urls.push(s.url);
      if (opus !== 'probably' && s.fallback) urls.push(s.fallback);
    });
    Object.keys(assets.pictures).forEach(function (k) {
      if (!assets.pictures[k].rect) urls.push(assets.pictures[k].url);
    });
    return urls;
  }
  // Calls `then` when the page is idle after the game's first complete frame (the page's loop
  // marks it), or after its first frame when the complete one is slow (a picture that never
  // comes): the background downloads never compete with the start-up.
  var FIRST_COMPLETE_WAIT_MS = 10000;
  function afterFirstFrame(then) {
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 50); };
    var waited = 0;
    (function look() {
      var mark = function (name) { return performance.getEntriesByName(name, 'mark').length > 0; };
      if (mark('vt-first-complete') || (waited >= FIRST_COMPLETE_WAIT_MS && mark('vt-first-frame'))) {
        idle(function () { then(); }, { timeout: 2000 });
        return;
      }
      waited += 250;
      setTimeout(look, 250);
    })();
  }

  // The worker's word: the browser refused to keep the rest of the game (its storage for the
  // page is full). Said once on screen, as a line that goes again; the game plays on.
  var toldIncomplete = false;
  function fromWorker(event) {
    var data = event.data;
    if (!data || data.type !== 'vt-cache-full' || toldIncomplete) return;
    toldIncomplete = true;
    var note = document.getElementById('note');
    note.textContent = 'Offline play is incomplete: this browser has no room left to keep the rest of the game\'s pictures and sounds.';
    note.hidden = false;
    window.vtOfflineIncomplete = data.reason || 'refused';
    setTimeout(function () { note.hidden = true; }, 8000);
    note.addEventListener('click', function () { note.hidden = true; });
  }
})();
