// The service worker: after one visit the whole game plays offline.
// - The shell (page, code, fonts, icons, the home screen's pictures) and settings.json are cached
//   when the worker installs; the hashed files never change, so a cached copy is always right.
// - The rest of the game (the other interface pictures, every quiz picture and sound) is fetched
//   into the cache in the background when the page asks for it ({type: 'vt-fill', urls}), which
//   it does once its first complete frame is drawn: two files at a time, each only when not cached yet, so a later
//   visit finishes what an earlier one could not. A hashed file the game fetches first is cached
//   then too.
// - The page and settings.json come from the network first, the cache when offline. settings.json
//   is kept as the network answered it: the file, or its absence (a 404, which the page reads as
//   no file), never the page in its place.
// - When the browser refuses to store a file (the origin's quota is full), the worker stops
//   filling and tells the pages once ({type: 'vt-cache-full', reason}): offline play is then
//   incomplete, and everything else goes on as it was.
// - Anything else (the leaderboard database, its event streams) is not touched.
var VERSION = '@VERSION@';
var SHELL = /*@SHELL@*/ [];
var CACHE = 'tazuline-' + VERSION;
var SETTINGS = 'settings.json';
var FILL_AT_ONCE = 2;

function scoped(path) { return new URL(path, self.registration.scope).href; }

// Whether the cache refused a file in this run of the worker (told once; a later run tries again).
var full = false;
function refused(e) {
  if (full) return;
  full = true;
  var reason = e && e.name ? e.name : String(e);
  self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then(function (pages) {
    pages.forEach(function (p) { p.postMessage({ type: 'vt-cache-full', reason: reason }); });
  });
}
function store(cache, key, response) {
  return cache.put(key, response).catch(refused);
}

// settings.json as the network answered it: kept when it is the file (or the server's own answer
// for a page without one) or a 404; another answer (a server error) keeps the copy there was.
function keepSettings(cache, response) {
  if (response.ok || response.status === 404) return store(cache, scoped(SETTINGS), response);
  return Promise.resolve();
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (c) {
    var settings = fetch(scoped(SETTINGS), { cache: 'no-cache' }).then(function (r) { return keepSettings(c, r); }, function () {
      // No network for it: the copy an older version of the worker kept, if any.
      return caches.match(scoped(SETTINGS)).then(function (old) { return old && store(c, scoped(SETTINGS), old); });
    });
    return Promise.all([c.addAll(SHELL).catch(function (e) {
      if (e && e.name === 'QuotaExceededError') refused(e);
      throw e;  // no worker without its shell
    }), settings]);
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('tazuline-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The network's answer (kept when it is good), else the kept copy, else what `missing` gives.
function networkFirst(request, missing) {
  return fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (c) { store(c, request, copy); });
    }
    return response;
  }, function () {
    return caches.match(request, { ignoreSearch: true }).then(function (hit) { return hit || missing(); });
  });
}

// The page itself: the network's, else the cached page (any address of it).
function page(request) {
  return networkFirst(request, function () { return caches.match(scoped('')); });
}

// settings.json: the network's answer when it is the file or its absence (kept for offline),
// else the kept one; with no network and none kept, a network error (the page reads it as no
// file), and a server error stays the page's answer only when nothing was kept.
function settings(request) {
  var kept = function () { return caches.match(scoped(SETTINGS)); };
  return fetch(request).then(function (response) {
    if (!response.ok && response.status !== 404) return kept().then(function (hit) { return hit || response; });
    var copy = response.clone();
    caches.open(CACHE).then(function (c) { keepSettings(c, copy); });
    return response;
  }, function () {
    return kept().then(function (hit) { return hit || Response.error(); });
  });
}

// The manifest: the network's answer, else the cached one (never the page in its place).
function manifest(request) {
  return networkFirst(request, function () { return Response.error(); });
}

function cacheFirst(request) {
  return caches.match(request).then(function (hit) {
    if (hit) return hit;
    return fetch(request).then(function (response) {
      if (response.ok) {
        var copy = response.clone();
        caches.open(CACHE).then(function (c) { store(c, request, copy); });
      }
      return response;
    });
  });
}

// The background fill: the hashed files the page names (those under a/ of the worker's scope),
// FILL_AT_ONCE at a time. It stops when the cache is full or the network is gone (a later visit
// goes on); a file the server does not have is skipped. One fill runs at a time.
var filling = null;
function fill(urls) {
  if (filling) return filling;
  var base = scoped('a/'), seen = {}, queue = [];
  urls.forEach(function (u) {
    if (typeof u !== 'string') return;
    var href;
    try { href = new URL(u, self.registration.scope).href; } catch (e) { return; }
    if (href.indexOf(base) !== 0 || seen[href]) return;
    seen[href] = true;
    queue.push(href);
  });
  var offline = false;
  filling = caches.open(CACHE).then(function (c) {
    function next() {
      if (full || offline || !queue.length) return null;
      var url = queue.shift();
      return c.match(url).then(function (hit) {
        if (hit) return null;
        return fetch(url).then(function (response) {
          return response.ok ? store(c, url, response) : null;
        }, function () { offline = true; });
      }).then(next);
    }
    var runs = [];
    for (var i = 0; i < FILL_AT_ONCE; i++) runs.push(next());
    return Promise.all(runs);
  }).then(function () { filling = null; }, function () { filling = null; });
  return filling;
}

self.addEventListener('message', function (event) {
  var data = event.data;
  if (!data || data.type !== 'vt-fill' || !Array.isArray(data.urls)) return;
  event.waitUntil(fill(data.urls));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope);
  if (url.pathname.indexOf(scope.pathname) !== 0) return;
  var rest = url.pathname.slice(scope.pathname.length);
  if (rest.indexOf('a/') === 0) {
    event.respondWith(cacheFirst(request));
  } else if (rest === SETTINGS) {
    event.respondWith(settings(request));
  } else if (rest === 'manifest.webmanifest') {
    event.respondWith(manifest(request));
  } else if (request.mode === 'navigate' || rest === '' || rest === 'index.html') {
    event.respondWith(page(request));
  }
});
