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

  var total = BUILD.wasm.size + BUILD.js.size;  // uncompressed, as the body streams count them
  Object.keys(BUILD.faces).forEach(function (k) { if (!BUILD.faces[k].range) total += BUILD.faces[k].size; });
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
  // Canvas text does not wait for web fonts: every face is loaded before the first frame, but the
  // faces of a chain only some languages use (range: their unicode-range), which are declared
  // here and fetched when a label first uses their chain (web_backend.js), so a player who never
  // shows such a language never downloads them.
  function faces() {
    return Promise.all(Object.keys(BUILD.faces).map(function (family) {
      var f = BUILD.faces[family];
      if (f.range) {
        document.fonts.add(new FontFace(family, 'url(' + f.url + ') format("woff2")', { display: 'block', unicodeRange: f.range }));
        return null;
      }
      var face = new FontFace(family, 'url(' + f.url + ') format("woff2")', { display: 'block' });
      return face.load().then(function (loaded) {
        document.fonts.add(loaded);
        progress(f.size);
        warmFace(family);
      });
    }));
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
  // The interface's pictures (BUILD.atlases), decoded while the code downloads and compiles, off
  // the page's thread, by the page's image decoder (the preload link is that image's request);
  // the game draws each atlas as soon as it is decoded (vtPage.pictures: url -> {image, ready}).
  // (createImageBitmap decodes on the browser's general worker threads, which the code's
  // compiling keeps busy: the first complete frame came 25 ms later with it.) An atlas that cannot
  // be decoded gives null, a console line says so, and the game loads it as any other picture.
  function pictures() {
    var out = {};
    (BUILD.atlases || []).forEach(function (url) {
      var a = out[url] = { image: null, ready: null };
      var img = new Image();
      img.decoding = 'async';
      img.src = url;
      var decoding = typeof img.decode === 'function' ? img.decode() : Promise.reject(new Error('this browser has no Image.decode'));
      a.ready = decoding.then(function () {
        a.image = img;
        return img;
      }, function (e) {
        console.warn('[web] the interface pictures ' + url + ' were not decoded ahead (' + (e && e.message ? e.message : e) +
                     '); they are loaded again when drawn');
        return null;
      });
    });
    return out;
  }
  // The game starts once its code, fonts and settings are in, and the pictures, but waits for
  // the pictures at most PICTURES_GRACE_MS past the rest: a decode that finishes while the game
  // starts only reaches the page's thread once the game's start-up (instantiating, main and the
  // first frame: one task of some 30-40 ms) is over, so a first frame that waits a few ms for them
  // is complete sooner than one drawn without them. Pictures later than that (a slow network)
  // are drawn when they come.
  var PICTURES_GRACE_MS = 40;
  function withPictures(rest, decoded) {
    var all = Promise.all(Object.keys(decoded).map(function (u) { return decoded[u].ready; }));
    return rest.then(function (got) {
      return Promise.race([all, new Promise(function (ok) { setTimeout(ok, PICTURES_GRACE_MS); })])
        .then(function () { return got; });
    });
  }

  status.textContent = 'Loading the game…';
  warmCanvas();
  warmStorage();
  var stamp = function (name, p) { return p.then(function (v) { performance.mark('vt-' + name); return v; }); };
  var decoded = pictures();
  stamp('pictures', Promise.all(Object.keys(decoded).map(function (u) { return decoded[u].ready; })));
  withPictures(Promise.all([stamp('compiled', compile()), stamp('script', script(BUILD.js.url)), stamp('faces', faces()), stamp('settings', text('settings.json'))]), decoded)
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
          pictures: decoded,
          faceBoxes: faceBoxes,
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

  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.addEventListener('message', fromWorker);
    navigator.serviceWorker.startMessages();
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('[web] no offline play: the service worker was refused (' + e.message + ')');
    });
    afterFirstFrame(function () {
      navigator.serviceWorker.ready.then(function (registration) {
        if (registration.active) registration.active.postMessage({ type: 'vt-fill', urls: laterFiles() });
      });
    });
  }

  // What the shell leaves out, for the worker to fetch in the background: every sound (the form
  // this browser plays: Opus, else the WAV; both when it cannot tell) and every picture outside
  // the interface atlases, the sounds first (few and small).
  function laterFiles() {
    var assets = BUILD.assets, urls = [];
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
