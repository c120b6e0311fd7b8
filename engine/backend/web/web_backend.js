// The page's side of the browser backend (WebBackend.cpp), linked with --js-library.
//
// The page (web/app.js) creates the module with `vtPage`: { canvas, manifest, pictures (the
// interface atlases the page decodes: {url: {image (the atlas once decoded, else null), ready (a
// promise of it, null when it could not be decoded), want (asks the page for it now)}}), home
// (the home screen's pictures, small, decoded first: {rects: {path: [x, y, w, h]}, image, ready},
// drawn in place of a picture until its own atlas is decoded), faceBoxes (see faceBox),
// settings, credits, onQuit }. `manifest` maps resource paths to URLs:
// pictures {path: {url, rect?}} (rect [x, y, w, h]: the part of an atlas), fonts {path:
// {families: [...]}} (their CSS faces are loaded before the module starts), sounds {path: {url,
// fallback, length}}.
//
// The loop: one World frame per animation frame while something changes; when a frame drew
// nothing new the loop sleeps until an event, a picture arriving, or 100 ms (timed game work such
// as delayed destroys still advances). A hidden tab runs no frames and its sound is suspended.
var VtWebBackend = {
  $VT: {
    page: null,
    canvas: null,
    ctx: null,
    mctx: null,
    fit: { scale: 1, x: 0, y: 0 },
    dirty: true,
    fontsChanged: false,
    events: [],
    images: {},
    homeSrc: null,
    sources: null,
    tinted: null,
    metrics: {},
    fontStrings: {},
    facesSeen: {},
    facesPending: 0,
    clipDepth: 0,
    held: null,  // the ids of the pointers down (a Set)
    backdrop: '#000',
    drawing: false,
    raf: 0,
    sleepTimer: 0,
    slept: false,
    stopped: false,
    frames: 0,
    // Measurements read by bench/web: when the first frame and the first complete frame (every
    // picture in it drawn) were shown, and the cost of each frame while `costs` is an array.
    firstFrameAt: 0,
    firstCompleteAt: 0,
    firstCompleteRenderedAt: 0,
    playReadyAt: 0,
    inAnimationFrame: false,
    incomplete: false,
    missing: null,  // the picture sources the frame on screen lacked (a Set)
    costs: null,
    audio: null,

    // (Library objects are copied into the module as source text: Maps and Sets are made here.)
    init: function () {
      VT.tinted = new Map();
      VT.held = new Set();
      VT.missing = new Set();
      VT.sources = {};
      VT.audio = { ctx: null, master: null, unlocked: false, wanted: new Set(), buffers: {}, voices: new Map(), next: 1 };
      VT.page = Module['vtPage'] || {};
      VT.canvas = VT.page.canvas || document.getElementById('game');
      VT.ctx = VT.canvas.getContext('2d', { alpha: false });
      VT.mctx = document.createElement('canvas').getContext('2d');
      VT.manifest = VT.page.manifest || { pictures: {}, fonts: {}, sounds: {} };
      VT.resize();
      if (window.ResizeObserver) new ResizeObserver(VT.resize).observe(VT.canvas);
      window.addEventListener('resize', VT.resize);
      // A press is taken on the way down, as on the desktop; touches come as pointer events too.
      // Every pointer down on the canvas (the mouse, each finger) is followed until it lifts:
      // captured, so a drag may leave the canvas, and sent with its id (events 1, 3 and 4 carry
      // it after x and y), so a second finger's press is a press and each release is its own.
      VT.canvas.addEventListener('pointerdown', function (e) {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        e.preventDefault();
        VT.unlockAudio();
        try { VT.canvas.setPointerCapture(e.pointerId); } catch (x) { /* not capturable */ }
        VT.held.add(e.pointerId);
        var p = VT.pageToCanvas(e.clientX, e.clientY);
        VT.events.push([1, p.x, p.y, e.pointerId]);
        VT.wake();
      });
      VT.canvas.addEventListener('pointermove', function (e) {
        if (!VT.held.has(e.pointerId)) return;
        var p = VT.pageToCanvas(e.clientX, e.clientY);
        VT.events.push([3, p.x, p.y, e.pointerId]);
        VT.wake();
      });
      var lift = function (e) {
        if (!VT.held.delete(e.pointerId)) return;
        var p = VT.pageToCanvas(e.clientX, e.clientY);
        VT.events.push([4, p.x, p.y, e.pointerId]);
        VT.wake();
      };
      VT.canvas.addEventListener('pointerup', lift);
      VT.canvas.addEventListener('pointercancel', lift);
      // The wheel scrolls by the distance the browser would scroll a page, in canvas units.
      VT.canvas.addEventListener('wheel', function (e) {
        e.preventDefault();
        var r = VT.canvas.getBoundingClientRect();
        var k = (r.width > 0 ? VT.canvas.width / r.width : 1) / VT.fit.scale;
        var unit = e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? 600 : k;
        var p = VT.pageToCanvas(e.clientX, e.clientY);
        VT.events.push([5, p.x, p.y, e.deltaX * unit, e.deltaY * unit]);
        VT.wake();
      }, { passive: false });
      VT.canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      // Keys come from the document whatever has the focus (the canvas or nothing): no element
      // that takes text is focused for play, so a touch device opens no on-screen keyboard. The
      // name field's input sends its own keys (vt_js_text_start). A key an input method is
      // composing with is the input method's (Enter there commits the composition, Backspace
      // edits it); its text comes with compositionend. Held keys do not repeat, except Backspace,
      // as on the desktop.
      window.addEventListener('keydown', function (e) {
        if (VT.fromField(e) || e.isComposing || e.keyCode === 229) return;
        if (e.ctrlKey || e.metaKey || e.altKey) return;
        if (e.repeat && e.key !== 'Backspace') return;
        // The game's keys, not the page's: no scrolling on the arrows or Space.
        if (e.key === ' ' || e.key === 'Spacebar' || e.key.indexOf('Arrow') === 0) e.preventDefault();
        VT.unlockAudio();
        VT.events.push([2, e.key]);
        VT.wake();
      });
      // Text an input method commits outside the name field (a composition ended, or kana
      // inserted) is typed text, as the desktop's; what it shows while composing is not sent.
      // Only inserted text is taken from beforeinput: a composition's own steps come as
      // compositionend, which would otherwise be typed twice.
      document.addEventListener('compositionend', function (e) {
        if (VT.fromField(e) || !e.data) return;
        VT.events.push([6, e.data]);
        VT.wake();
      });
      document.addEventListener('beforeinput', function (e) {
        if (VT.fromField(e) || e.inputType !== 'insertText' || !e.data) return;
        e.preventDefault();
        VT.events.push([6, e.data]);
        VT.wake();
      });
      document.addEventListener('visibilitychange', function () {
        var a = VT.audio;
        if (document.hidden) {
          if (a.ctx) a.ctx.suspend();
        } else {
          if (a.ctx && a.unlocked) a.ctx.resume();
          VT.dirty = true;
          VT.wake();
        }
      });
      window.addEventListener('online', VT.wake);
      window.addEventListener('offline', VT.wake);
      window['vtTest'] = VT.testHook();
    },


    // The canvas's backing store follows its CSS size times devicePixelRatio; the reference canvas
    // is letterboxed inside it like the desktop window.
    resize: function () {
      var c = VT.canvas;
      var r = c.getBoundingClientRect();
      var dpr = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(r.width * dpr)), h = Math.max(1, Math.round(r.height * dpr));
      if (c.width !== w || c.height !== h) {
        c.width = w;
        c.height = h;
      }
      var s = Math.min(w / 720, h / 1280);
      VT.fit = { scale: s, x: (w - 720 * s) / 2, y: (h - 1280 * s) / 2 };
      VT.dirty = true;
      VT.wake();
    },

    pageToCanvas: function (cx, cy) {
      var r = VT.canvas.getBoundingClientRect();
      var kx = r.width > 0 ? VT.canvas.width / r.width : 1, ky = r.height > 0 ? VT.canvas.height / r.height : 1;
      return { x: ((cx - r.left) * kx - VT.fit.x) / VT.fit.scale, y: ((cy - r.top) * ky - VT.fit.y) / VT.fit.scale };
    },

    // Whether an event comes from an element that takes text: the name field's input, which
    // sends its own (vt_js_text_start), or a field of the host page's, whose keys are its own.
    fromField: function (e) {
      var t = e.target;
      if (!t || t.nodeType !== 1) return false;
      return t === VT.textInput || t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || !!t.isContentEditable;
    },

    canvasToPage: function (x, y) {
      var r = VT.canvas.getBoundingClientRect();
      var kx = r.width > 0 ? VT.canvas.width / r.width : 1, ky = r.height > 0 ? VT.canvas.height / r.height : 1;
      return { x: r.left + (VT.fit.x + x * VT.fit.scale) / kx, y: r.top + (VT.fit.y + y * VT.fit.scale) / ky };
    },

    // --- Loop --------------------------------------------------------------------------------
    schedule: function () {
      if (VT.stopped || document.hidden || VT.raf) return;
      VT.raf = requestAnimationFrame(VT.frameTick);
    },
    frameTick: function (now) {
      VT.inAnimationFrame = true;
      try {
        VT.tick(now);
      } finally {
        VT.inAnimationFrame = false;
      }
    },
    // Calls `done(time)` in the first task after the browser has rendered what was drawn last: a
    // frame drawn in an animation frame is rendered in that same task, one drawn outside it at
    // the next animation frame.
    afterRendering: function (done) {
      var post = function () {
        var ch = new MessageChannel();
        ch.port1.onmessage = function () { done(performance.now()); };
        ch.port2.postMessage(0);
      };
      if (VT.inAnimationFrame) post();
      else requestAnimationFrame(post);
    },
    wake: function () {
      if (VT.sleepTimer) {
        clearTimeout(VT.sleepTimer);
        VT.sleepTimer = 0;
      }
      VT.schedule();
    },
    tick: function (now) {
      VT.raf = 0;
      var afterSleep = VT.slept;
      VT.slept = false;
      var t0 = VT.costs ? performance.now() : 0;
      var idle = Module['_vt_frame'](now, afterSleep ? 1 : 0);
      if (VT.costs && !idle) VT.costs.push(performance.now() - t0);
      if (VT.stopped) return;
      if (idle && !VT.dirty && VT.events.length === 0) {
        VT.slept = true;
        VT.sleepTimer = setTimeout(function () {
          VT.sleepTimer = 0;
          VT.schedule();
        }, 100);
      } else {
        VT.schedule();
      }
    },

    // --- Drawing -----------------------------------------------------------------------------
    css: function (r, g, b, a) {
      function c(v) { return Math.round(Math.min(1, Math.max(0, v)) * 255); }
      return 'rgba(' + c(r) + ',' + c(g) + ',' + c(b) + ',' + Math.min(1, Math.max(0, a)) + ')';
    },
    startDrawing: function () {
      if (VT.drawing) return;
      var ctx = VT.ctx, f = VT.fit;
      VT.drawing = true;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.fillStyle = VT.backdrop;
      ctx.fillRect(0, 0, VT.canvas.width, VT.canvas.height);
      ctx.save();
      ctx.setTransform(f.scale, 0, 0, f.scale, f.x, f.y);
      ctx.beginPath();
      ctx.rect(0, 0, 720, 1280);
      ctx.clip();
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'high';
      VT.clipDepth = 0;
      VT.incomplete = false;
      VT.missing.clear();
    },
    // A picture by resource path: its source image (shared by every picture of an atlas) and
    // the part of it [x, y, w, h]; the source is fetched when a picture of it is first drawn.
    // A picture the home screen's atlas has is drawn from there until its own atlas is decoded
    // (that one is not asked for on its account).
    picture: function (path) {
      var p = VT.images[path];
      if (!p) {
        var entry = VT.manifest.pictures[path];
        if (!entry) {
          err('[web] no picture at \'' + path + '\' in the asset manifest');
          return (VT.images[path] = { source: { ready: false }, rect: null });
        }
        var home = VT.page.home, early = home && home.rects && home.rects[path];
        p = VT.images[path] = { url: entry.url, path: path, source: null, rect: entry.rect || null,
                                early: early ? { source: VT.homeSource(), rect: early } : null };
      }
      if (!p.source) {
        var ahead = VT.page.pictures && VT.page.pictures[p.url];
        if (p.early && !p.early.source.failed && !(ahead && ahead.image)) return p.early;
        p.source = VT.source(p.url, p.path);
      }
      return p;
    },
    homeSource: function () {
      if (VT.homeSrc) return VT.homeSrc;
      var h = VT.page.home, s = VT.homeSrc = { img: null, ready: false };
      if (h.image) {
        s.img = h.image;
        s.ready = true;
      } else {
        h.ready.then(function (image) {
          if (image) {
            s.img = image;
            VT.arrived(s);
            return;
          }
          s.failed = true;  // its pictures are drawn from their own atlases
          VT.missing.delete(s);
          VT.dirty = true;
          VT.wake();
        });
      }
      return s;
    },
    source: function (url, path) {
      var s = VT.sources[url];
      if (s) return s;
      s = VT.sources[url] = { img: null, ready: false };
      // An atlas the page decodes ahead is drawn at once when it is decoded, else once it is; one
      // that could not be decoded ahead is loaded here as any other picture.
      var ahead = VT.page.pictures && VT.page.pictures[url];
      if (ahead && ahead.image) {
        s.img = ahead.image;
        s.ready = true;
      } else if (ahead && ahead.ready) {
        if (ahead.want) ahead.want();
        ahead.ready.then(function (image) {
          if (!image) return VT.load(s, url, path);
          s.img = image;
          VT.arrived(s);
        });
      } else {
        VT.load(s, url, path);
      }
      return s;
    },
    load: function (s, url, path) {
      var img = new Image();
      img.decoding = 'async';
      img.onload = function () {
        s.img = img;
        VT.arrived(s);
      };
      img.onerror = function () {
        s.failed = true;
        VT.missing.delete(s);
        err('[web] cannot load the picture ' + url + ' (' + path + ')');
      };
      img.src = url;
    },
    // A picture source is ready to draw. When the frame on screen lacked a picture and every
    // source it lacked is now ready, the frame is drawn again at once rather than at the next
    // animation frame: until then the screen shows it without those pictures.
    arrived: function (s) {
      s.ready = true;
      VT.dirty = true;
      var waited = VT.missing.delete(s) && VT.missing.size === 0;
      if (waited && !VT.drawing && !VT.stopped && !document.hidden) {
        if (VT.raf) {
          cancelAnimationFrame(VT.raf);
          VT.raf = 0;
        }
        if (VT.sleepTimer) {
          clearTimeout(VT.sleepTimer);
          VT.sleepTimer = 0;
        }
        VT.tick(performance.now());
      } else {
        VT.wake();
      }
    },
    // A picture multiplied by a colour (its alpha kept), made once per picture and colour.
    tint: function (path, img, sx, sy, sw, sh, r, g, b) {
      var key = path + '|' + sw + 'x' + sh + '|' + r.toFixed(3) + ',' + g.toFixed(3) + ',' + b.toFixed(3);
      var t = VT.tinted.get(key);
      if (t) return t;
      if (VT.tinted.size > 64) VT.tinted.clear();
      t = document.createElement('canvas');
      t.width = sw;
      t.height = sh;
      var c = t.getContext('2d');
      c.drawImage(img, sx, sy, sw, sh, 0, 0, sw, sh);
      c.globalCompositeOperation = 'multiply';
      c.fillStyle = VT.css(r, g, b, 1);
      c.fillRect(0, 0, sw, sh);
      c.globalCompositeOperation = 'destination-in';
      c.drawImage(img, sx, sy, sw, sh, 0, 0, sw, sh);
      VT.tinted.set(key, t);
      return t;
    },
    // The faces of a chain the loader only declared (manifest fonts[path].lazy) are fetched the
    // first time a label uses the chain; when they arrive every measurement taken without them
    // is dropped (chain metrics here, wrapped lines in WebBackend.cpp: begin_frame's bit 2) and
    // the frame is drawn again.
    fetchLazyFaces: function (lazy) {
      var loads = [];
      document.fonts.forEach(function (face) {
        if (face.status === 'unloaded' && lazy.indexOf(face.family.replace(/^["']|["']$/g, '')) >= 0) loads.push(face.load());
      });
      if (!loads.length) return;
      Promise.all(loads).then(function () {
        VT.metrics = {};
        VT.fontsChanged = true;
        VT.dirty = true;
        VT.wake();
      }, function (e) {
        console.error('[web] a font face could not be loaded (' + (e && e.message ? e.message : e) + '); its texts are drawn with the browser\'s fonts');
      });
    },
    // The faces the loader declared for their characters only (vtPage.lazyFaces: {face, family,
    // range, box, whole: no part of the family loaded before the start}) are fetched the first time a label of a chain that lists their family draws
    // or measures a character of their range, and the frame drawn again when they arrive, as above.
    // Each text is looked at once per chain (texts of ASCII alone never: the first frame's faces
    // have all of it).
    needFaces: function (font, text) {
      var lazy = VT.page.lazyFaces;
      if (!lazy || !lazy.length || !/[^\x00-\x7f]/.test(text)) return;
      var seen = VT.facesSeen[font] || (VT.facesSeen[font] = new Set());
      if (seen.has(text)) return;
      if (seen.size > 4096) seen.clear();
      seen.add(text);
      var entry = VT.manifest.fonts[font];
      var fams = entry && entry.families ? entry.families : [];
      lazy.forEach(function (l) {
        if (l.asked || fams.indexOf(l.family) < 0) return;
        if (!l.spans) l.spans = l.range.split(',').map(function (s) {
          var ab = s.slice(2).split('-');
          return [parseInt(ab[0], 16), parseInt(ab[1] || ab[0], 16)];
        });
        for (var c of text) {
          var cp = c.codePointAt(0);
          if (l.spans.some(function (s) { return cp >= s[0] && cp <= s[1]; })) {
            VT.loadFace(l);
            return;
          }
        }
      });
    },
    loadFace: function (l) {
      l.asked = true;
      if (l.face.status === 'loaded') return;  // in before anything was drawn without it
      VT.facesPending++;
      (l.face.status === 'unloaded' ? l.face.load() : l.face.loaded).then(function () {
        VT.facesPending--;
        VT.metrics = {};
        VT.fontsChanged = true;
        VT.dirty = true;
        VT.wake();
      }, function (e) {
        VT.facesPending--;
        console.error('[web] a font face could not be loaded (' + (e && e.message ? e.message : e) + '); its texts are drawn with the browser\'s fonts');
      });
    },
    fontString: function (font, size, bold) {
      var fams = VT.fontStrings[font];
      if (fams === undefined) {
        var entry = VT.manifest.fonts[font];
        if (entry && entry.lazy && entry.lazy.length && typeof document === 'object' && document.fonts) VT.fetchLazyFaces(entry.lazy);
        fams = (entry && entry.families ? entry.families.map(function (f) { return '"' + f + '"'; }) : []);
        fams.push('sans-serif');
        fams = VT.fontStrings[font] = fams.join(',');
      }
      return (bold ? 'bold ' : '') + size + 'px ' + fams;
    },
    // Ascent and descent of a font chain at 100 px: the largest of its faces, as on the desktop.
    chainMetrics: function (font, bold) {
      var key = font + (bold ? '|b' : '');
      var m = VT.metrics[key];
      if (m) return m;
      var entry = VT.manifest.fonts[font];
      var fams = entry && entry.families ? entry.families : ['sans-serif'];
      var asc = 0, desc = 0;
      fams.forEach(function (f) {
        var box = VT.faceBox(f, bold);
        asc = Math.max(asc, box[0]);
        desc = Math.max(desc, box[1]);
      });
      m = VT.metrics[key] = { ascent: asc / 100, descent: desc / 100 };
      return m;
    },
    // A face's [ascent, descent] at 100 px: the page's loader measures each face the same way as
    // soon as it is loaded (vtPage.faceBoxes, keyed "family" or "bold family"), while the code
    // still downloads; a face it has no box for is measured here.
    faceBox: function (family, bold) {
      var handed = VT.page.faceBoxes && VT.page.faceBoxes[(bold ? 'bold ' : '') + family];
      if (handed) return handed;
      // A declared face's box comes with it, as the build read it: the chain's lines stand the
      // same before it arrives as after.
      var lazy = (VT.page.lazyFaces || []).filter(function (l) { return l.family === family && l.whole; })[0];
      return lazy ? lazy.box : VT.measureFace(VT.mctx, family, bold);
    },
    measureFace: function (ctx, family, bold) {
      VT.setFont(ctx, (bold ? 'bold ' : '') + '100px "' + family + '"');
      // The font's own box, which does not depend on the text: a character the face lacks
      // (Thai in a Latin face) would only send the browser looking through the system's fonts.
      var t = ctx.measureText('Hg');
      return [t.fontBoundingBoxAscent || 80, t.fontBoundingBoxDescent || 20];
    },
    // Setting a context's font parses the whole CSS font string: only when it changes.
    setFont: function (ctx, f) {
      if (ctx.vtFont !== f) {
        ctx.font = f;
        ctx.vtFont = f;
      }
    },
    drawRoundRect: function (ctx, x, y, w, h, r) {
      ctx.beginPath();
      ctx.moveTo(x + r, y);
      ctx.arcTo(x + w, y, x + w, y + h, r);
      ctx.arcTo(x + w, y + h, x, y + h, r);
      ctx.arcTo(x, y + h, x, y, r);
      ctx.arcTo(x, y, x + w, y, r);
      ctx.closePath();
      ctx.fill();
    },

    // --- Sound -------------------------------------------------------------------------------
    unlockAudio: function () {
      var a = VT.audio;
      if (a.unlocked) return;
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) {
        a.unlocked = true;
        err('[audio] this browser has no WebAudio; the game is silent');
        return;
      }
      a.ctx = new Ctx();
      a.master = a.ctx.createGain();
      a.master.connect(a.ctx.destination);
      a.unlocked = true;
      a.ctx.resume();
      a.wanted.forEach(VT.loadSound);
    },
    loadSound: function (path) {
      var a = VT.audio;
      if (!a.ctx || a.buffers[path]) return;
      var entry = VT.manifest.sounds[path];
      if (!entry) return;
      a.buffers[path] = 'loading';
      var urls = [entry.url, entry.fallback].filter(Boolean);
      var attempt = function (i) {
        if (i >= urls.length) {
          a.buffers[path] = 'failed';
          err('[audio] cannot decode the sound ' + path);
          return;
        }
        fetch(urls[i]).then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.arrayBuffer();
        }).then(function (bytes) {
          return new Promise(function (ok, bad) { a.ctx.decodeAudioData(bytes, ok, bad); });
        }).then(function (buffer) {
          a.buffers[path] = buffer;
          a.voices.forEach(function (v) { if (v.path === path && !v.node) VT.startVoice(v); });
        }, function () { attempt(i + 1); });
      };
      attempt(0);
    },
    // Starts a voice's sound where its clock says it is: a play made before the sound arrived
    // joins in late (a loop at its position, a one-shot only if not over yet).
    startVoice: function (v) {
      var a = VT.audio, buf = a.buffers[v.path];
      if (!a.ctx || !buf || typeof buf === 'string') return;
      var elapsed = (performance.now() - v.start) / 1000;
      if (!v.loop && elapsed >= buf.duration) return;
      var src = a.ctx.createBufferSource();
      src.buffer = buf;
      src.loop = v.loop;
      var gain = a.ctx.createGain();
      gain.gain.value = v.volume;
      src.connect(gain);
      gain.connect(a.master);
      src.start(0, v.loop ? elapsed % buf.duration : elapsed);
      v.node = src;
      v.gain = gain;
    },
    voiceOver: function (v) { return !v.loop && performance.now() >= v.start + v.length * 1000; },

    // One table of the page's asset manifest: 0 pictures, 1 fonts, 2 sounds. The module may ask
    // before init (the page's object is read directly).
    assetTable: function (kind) {
      var m = VT.manifest || (Module['vtPage'] || {}).manifest || {};
      return (kind === 0 ? m.pictures : kind === 1 ? m.fonts : m.sounds) || {};
    },

    // --- Test hook ---------------------------------------------------------------------------
    // The object tree with page rectangles, so a browser test presses objects by name.
    testHook: function () {
      return {
        tree: function () {
          var t = JSON.parse(UTF8ToString(Module['_vt_test_tree']()));
          var fix = function (o) {
            var a = VT.canvasToPage(o.rect[0], o.rect[1]);
            var b = VT.canvasToPage(o.rect[0] + o.rect[2], o.rect[1] + o.rect[3]);
            o.page = { x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y };
            (o.children || []).forEach(fix);
          };
          t.forEach(fix);
          return t;
        },
        frames: function () { return VT.frames; },
        // (Not while a face a label asked for is on its way: its arrival draws again.)
        idle: function () { return !VT.facesPending && (VT.slept || !!VT.sleepTimer); },
        stopped: function () { return VT.stopped; },
        // Sound after the first press: the clips decoded and failed, and the voices sounding now.
        audio: function () {
          var a = VT.audio, decoded = 0, failed = 0, sounding = 0;
          Object.keys(a.buffers).forEach(function (k) {
            if (a.buffers[k] === 'failed') failed++;
            else if (typeof a.buffers[k] !== 'string') decoded++;
          });
          a.voices.forEach(function (v) { if (v.node && !VT.voiceOver(v)) sounding++; });
          return { wanted: a.wanted.size, unlocked: a.unlocked, running: !!a.ctx && a.ctx.state === 'running', decoded: decoded, failed: failed, sounding: sounding };
        },
        // Each face's box as the page's loader handed it, beside the backend's own measurement
        // of every face of the manifest's font chains in both weights (they must agree).
        faceBoxes: function () {
          var ctx = document.createElement('canvas').getContext('2d'), measured = {};
          Object.keys(VT.manifest.fonts).forEach(function (path) {
            var lazy = VT.manifest.fonts[path].lazy || [];  // not loaded ahead: never handed
            var later = (VT.page.lazyFaces || []).filter(function (l) { return l.whole; }).map(function (l) { return l.family; });
            (VT.manifest.fonts[path].families || []).filter(function (f) { return lazy.indexOf(f) < 0 && later.indexOf(f) < 0; }).forEach(function (f) {
              measured[f] = VT.measureFace(ctx, f, false);
              measured['bold ' + f] = VT.measureFace(ctx, f, true);
            });
          });
          // The boxes of the faces declared for later, as the build read them.
          var declared = {};
          (VT.page.lazyFaces || []).filter(function (l) { return l.whole; }).forEach(function (l) { declared[l.family] = l.box; });
          return { handed: VT.page.faceBoxes || null, measured: measured, declared: declared };
        },
        // When the first frame and the first complete frame were drawn (their drawing calls made),
        // and when the browser had rendered the complete one (its canvas flushed: a picture the
        // canvas decodes only when it is drawn costs that flush, not the drawing calls).
        timings: function () {
          return { firstFrame: VT.firstFrameAt, firstComplete: VT.firstCompleteAt, firstCompleteRendered: VT.firstCompleteRenderedAt, playReady: VT.playReadyAt };
        },
        recordCosts: function (on) { var c = VT.costs; VT.costs = on ? [] : null; return c; },
      };
    },
  },

  // 1: something outside the game changed what the frame shows; 2 besides: font faces arrived,
  // so every text measured before is measured again.
  vt_js_begin_frame: function () {
    var d = (VT.dirty ? 1 : 0) | (VT.fontsChanged ? 2 : 0);
    VT.dirty = false;
    VT.fontsChanged = false;
    return d;
  },
  vt_js_end_frame: function () {
    if (!VT.drawing) return;
    while (VT.clipDepth > 0) {
      VT.ctx.restore();
      VT.ctx.vtFont = null;  // restore brings back an older font
      VT.clipDepth--;
    }
    VT.ctx.restore();
    VT.ctx.vtFont = null;  // restore brings back an older font
    VT.drawing = false;
    VT.frames++;
    var now = performance.now();
    if (!VT.firstFrameAt) {
      VT.firstFrameAt = now;
      performance.mark('vt-first-frame');
    }
    if (!VT.firstCompleteAt && !VT.incomplete) {
      VT.firstCompleteAt = now;
      performance.mark('vt-first-complete');
      VT.afterRendering(function (t) { VT.firstCompleteRenderedAt = t; });
    }
  },
  vt_js_rect: function (x, y, w, h, radius, r, g, b, a) {
    VT.startDrawing();
    if (w <= 0 || h <= 0 || a <= 0.001) return;
    var ctx = VT.ctx;
    ctx.globalAlpha = 1;
    ctx.fillStyle = VT.css(r, g, b, a);
    var rad = Math.min(radius, w / 2, h / 2);
    if (rad < 0.5) ctx.fillRect(x, y, w, h);
    else VT.drawRoundRect(ctx, x, y, w, h, rad);
  },
  vt_js_image: function (pathPtr, x, y, w, h, preserve, r, g, b, a) {
    VT.startDrawing();
    var path = UTF8ToString(pathPtr);
    var p = VT.picture(path), src = p.source;
    if (!src.ready) {
      VT.incomplete = true;
      if (src.img !== undefined && !src.failed) VT.missing.add(src);  // (an unknown one never arrives)
      return;
    }
    if (w <= 0 || h <= 0) return;
    var img = src.img, rc = p.rect;
    var sx = rc ? rc[0] : 0, sy = rc ? rc[1] : 0, iw = rc ? rc[2] : img.naturalWidth || img.width, ih = rc ? rc[3] : img.naturalHeight || img.height;
    if (iw <= 0 || ih <= 0) return;
    if (preserve) {
      var s = Math.min(w / iw, h / ih);
      x += (w - iw * s) / 2;
      y += (h - ih * s) / 2;
      w = iw * s;
      h = ih * s;
    }
    var ctx = VT.ctx;
    ctx.globalAlpha = Math.min(1, Math.max(0, a));
    if (r > 0.999 && g > 0.999 && b > 0.999) ctx.drawImage(img, sx, sy, iw, ih, x, y, w, h);
    else ctx.drawImage(VT.tint(path, img, sx, sy, iw, ih, r, g, b), x, y, w, h);
    ctx.globalAlpha = 1;
  },
  vt_js_text: function (linesPtr, fontPtr, size, lineSpacing, linePitch, bold, hAlign, vAlign, x, y, w, h, r, g, b, a) {
    VT.startDrawing();
    var text = UTF8ToString(linesPtr), lines = text.split('\n');
    var font = UTF8ToString(fontPtr);
    VT.needFaces(font, text);
    var m = VT.chainMetrics(font, bold);
    var ascent = m.ascent * size, descent = m.descent * size;
    // Fixed bands (linePitch > 0): line i's band starts at i * linePitch, its glyphs centred in it.
    var banded = linePitch > 0;
    var pitch = banded ? linePitch : Math.max(1, (ascent + descent) * Math.max(0.1, lineSpacing));
    var height = banded ? linePitch * lines.length : ascent + descent + pitch * (lines.length - 1);
    var lead = banded ? (linePitch - ascent - descent) / 2 : 0;
    var top = y;
    if (vAlign === 1) top = y + (h - height) / 2;
    else if (vAlign === 2) top = y + h - height;
    var ctx = VT.ctx;
    VT.setFont(ctx, VT.fontString(font, size, bold));
    ctx.fillStyle = VT.css(r, g, b, a);
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = hAlign === 0 ? 'left' : hAlign === 2 ? 'right' : 'center';
    var tx = hAlign === 0 ? x : hAlign === 2 ? x + w : x + w / 2;
    for (var i = 0; i < lines.length; i++) {
      if (lines[i]) ctx.fillText(lines[i], tx, top + lead + ascent + pitch * i);
    }
  },
  vt_js_push_clip: function (x, y, w, h) {
    VT.startDrawing();
    var ctx = VT.ctx;
    ctx.save();
    VT.clipDepth++;
    ctx.beginPath();
    ctx.rect(x, y, Math.max(0, w), Math.max(0, h));
    ctx.clip();
  },
  vt_js_pop_clip: function () {
    if (VT.clipDepth > 0) {
      VT.ctx.restore();
      VT.ctx.vtFont = null;  // restore brings back an older font
      VT.clipDepth--;
    } else {
      err('[web] display list pops a clip it never pushed');
    }
  },
  vt_js_measure: function (textPtr, fontPtr, size, bold) {
    var ctx = VT.mctx, font = UTF8ToString(fontPtr), text = UTF8ToString(textPtr);
    VT.needFaces(font, text);
    VT.setFont(ctx, VT.fontString(font, size, bold));
    return ctx.measureText(text).width;
  },
  // The word boundaries Intl.Segmenter finds in the UTF-8 text, as byte offsets written to
  // out[0..cap); returns how many (0 when the browser has no segmenter). Thai and Chinese are
  // segmented by the browser's dictionaries; the wrapping code keeps only the boundaries a line
  // may break at (TextRuns.cpp).
  vt_js_word_breaks: function (textPtr, out, cap) {
    if (VT.segmenter === undefined) {
      VT.segmenter = typeof Intl === 'object' && typeof Intl.Segmenter === 'function'
        ? new Intl.Segmenter(undefined, { granularity: 'word' }) : null;
    }
    if (!VT.segmenter) return 0;
    var n = 0;
    var bytes = 0;
    for (var part of VT.segmenter.segment(UTF8ToString(textPtr))) {
      if (bytes > 0 && n < cap) HEAP32[(out >> 2) + n++] = bytes;
      bytes += lengthBytesUTF8(part.segment);
    }
    return n;
  },
  // The next input event: 1 down, 3 move, 4 up (out[0..1]: canvas units), 5 wheel (out[0..1]
  // where, out[2..3] the distance), 2 a key (its DOM name in textBuf), 6 typed text and 7 the
  // input method's composition (in textBuf); 0 when none is left.
  vt_js_poll_event: function (out, textBuf, textCap) {
    var e = VT.events.shift();
    if (!e) return 0;
    if (e[0] === 2 || e[0] === 6 || e[0] === 7) {
      stringToUTF8(e[1], textBuf, textCap);
    } else {
      for (var i = 1; i < e.length; i++) HEAPF64[(out >> 3) + i - 1] = e[i];
    }
    return e[0];
  },
  // What the window shows around the canvas; alpha 0: black.
  vt_js_backdrop: function (r, g, b, a) {
    var c = a > 0.001 ? VT.css(r, g, b, 1) : '#000';
    if (c !== VT.backdrop) {
      VT.backdrop = c;
      document.body.style.background = c;  // the safe-area margins too
    }
    VT.startDrawing();
  },
  // Text entry: one DOM input over the focused field (so the system keyboard and its input
  // method open by it). Committed text goes out as event 6 and the input method's composition as
  // 7 (both in textBuf); Backspace, Enter and Escape typed into it as keys (2). The input is kept
  // empty: the game holds the text.
  vt_js_text_start: function (x, y, w, h) {
    var input = VT.textInput;
    if (!input) {
      input = VT.textInput = document.createElement('input');
      input.type = 'text';
      input.autocomplete = 'off';
      input.setAttribute('autocapitalize', 'off');
      input.style.position = 'fixed';
      input.style.opacity = '0';
      input.style.border = '0';
      input.style.padding = '0';
      input.style.background = 'transparent';
      var send = function (kind, text) { VT.events.push([kind, text]); VT.wake(); };
      input.addEventListener('compositionupdate', function (e) { send(7, e.data || ''); });
      input.addEventListener('compositionend', function (e) {
        send(6, e.data || '');
        input.value = '';
      });
      input.addEventListener('input', function (e) {
        if (e.isComposing) return;
        if (input.value) send(6, input.value);
        input.value = '';
      });
      input.addEventListener('keydown', function (e) {
        if (e.isComposing) return;
        if (e.key === 'Backspace' || e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          send(2, e.key);
        }
      });
      document.body.appendChild(input);
    }
    // Canvas units to page pixels, as the pointer's conversion the other way.
    var r = VT.canvas.getBoundingClientRect();
    var k = r.width > 0 ? r.width / VT.canvas.width : 1;
    input.style.left = (r.left + (VT.fit.x + x * VT.fit.scale) * k) + 'px';
    input.style.top = (r.top + (VT.fit.y + y * VT.fit.scale) * k) + 'px';
    input.style.width = Math.max(1, w * VT.fit.scale * k) + 'px';
    input.style.height = Math.max(1, h * VT.fit.scale * k) + 'px';
    input.style.display = 'block';
    input.value = '';
    input.focus();
  },
  vt_js_text_stop: function () {
    var input = VT.textInput;
    if (!input) return;
    input.blur();
    input.style.display = 'none';
  },
  vt_js_open_url: function (urlPtr) {
    if (VT.stopped) return 0;
    window.open(UTF8ToString(urlPtr), '_blank', 'noopener');
    return 1;
  },
  // 2: handed to the share sheet; 1: put on the clipboard; 0: neither is there. Both finish
  // later; a refusal then is logged (a dismissed share sheet is the player's choice, not an error).
  vt_js_share: function (textPtr) {
    var text = UTF8ToString(textPtr);
    var copy = function () {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).catch(function (e) { err('[platform] the clipboard refused the text: ' + e); });
        return 1;
      }
      var area = document.createElement('textarea');
      area.value = text;
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
      area.remove();
      return ok ? 1 : 0;
    };
    if (navigator.share && (!navigator.canShare || navigator.canShare({ text: text }))) {
      navigator.share({ text: text }).catch(function (e) {
        if (e && e.name === 'AbortError') return;
        err('[platform] the share sheet refused the text (' + e + '); copying it instead');
        copy();
      });
      return 2;
    }
    return copy();
  },
  vt_js_quit: function () {
    VT.stopped = true;
    var a = VT.audio;
    if (a.ctx) a.ctx.suspend();
    if (VT.page.onQuit) VT.page.onQuit();
  },
  vt_js_online: function () { return navigator.onLine === false ? 0 : 1; },
  vt_js_audio_want: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    VT.audio.wanted.add(path);
    if (VT.audio.unlocked) VT.loadSound(path);
  },
  vt_js_audio_play: function (pathPtr, volume, loop, length) {
    var a = VT.audio;
    a.voices.forEach(function (v, id) { if (VT.voiceOver(v)) a.voices.delete(id); });
    var id = a.next++;
    var v = { path: UTF8ToString(pathPtr), volume: volume, loop: !!loop, length: length, start: performance.now(), node: null, gain: null };
    a.voices.set(id, v);
    VT.startVoice(v);
    return id;
  },
  vt_js_audio_volume: function (id, volume) {
    var v = VT.audio.voices.get(id);
    if (!v) return;
    v.volume = volume;
    if (v.gain) v.gain.gain.value = volume;
  },
  vt_js_audio_stop: function (id) {
    var a = VT.audio, v = a.voices.get(id);
    if (!v) return;
    if (v.node) {
      try { v.node.stop(); } catch (e) { /* already ended */ }
    }
    a.voices.delete(id);
  },
  vt_js_audio_playing: function (id) {
    var v = VT.audio.voices.get(id);
    return v && !VT.voiceOver(v) ? 1 : 0;
  },
  // Whether the manifest lists a path (its own keys only: "constructor" is no picture).
  vt_js_has_asset: function (kind, pathPtr) {
    return Object.prototype.hasOwnProperty.call(VT.assetTable(kind), UTF8ToString(pathPtr)) ? 1 : 0;
  },
  // A listed sound's length in seconds as the manifest gives it (NaN when it is not a number).
  vt_js_clip_length: function (pathPtr) {
    var e = VT.assetTable(2)[UTF8ToString(pathPtr)];
    return e && typeof e.length === 'number' ? e.length : NaN;
  },
  vt_js_asset_count: function () {
    return Object.keys(VT.assetTable(0)).length + Object.keys(VT.assetTable(1)).length + Object.keys(VT.assetTable(2)).length;
  },
  // Page set-up, called once by main before the first frame.
  vt_js_init: function () { VT.init(); },
  // One log line, where the runtime's stderr goes (the page's printErr).
  // One log line ("[info] ..." or "[error] ..."), at the console's matching level.
  vt_js_log: function (error, linePtr) {
    var line = UTF8ToString(linePtr);
    if (error) console.error(line); else console.info(line);
  },
  // The first frame is drawn at once, so the page shows the game as soon as main has run.
  vt_js_start_loop: function () { VT.tick(performance.now()); },
  // The game's word that the home screen's Play is drawn and takes a press (called after the
  // frame that drew it): the time the player can first start a round.
  vt_js_play_ready: function () {
    if (VT.playReadyAt) return;
    VT.playReadyAt = performance.now();
    performance.mark('vt-play-ready');
  },
  // The page's settings text (1) and credits text (2), as new C strings the caller frees.
  vt_js_page_text: function (which) {
    VT.page = Module['vtPage'] || {};
    var s = which === 1 ? (VT.page.settings || '') : (VT.page.credits || '');
    // The browser's encoder: the runtime's own loops a character at a time.
    var bytes = new TextEncoder().encode(s);
    var p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);  // (the heap is read after malloc, which may have grown it)
    HEAPU8[p + bytes.length] = 0;
    return p;
  },
  vt_js_page_text__deps: ['malloc'],
};

autoAddDeps(VtWebBackend, '$VT');
mergeInto(LibraryManager.library, VtWebBackend);
