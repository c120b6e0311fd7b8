// The service worker: the game starts offline after one visit.
// - The shell (page, code, fonts, icons, the home screen's pictures) is cached when the worker
//   installs; those files are content-hashed, so a cached copy is always the right one.
// - Other hashed files (quiz pictures, sounds) are cached the first time the game fetches them.
// - The page itself and settings.json come from the network first, the cache when offline.
// - Anything else (the leaderboard database, its event streams) is not touched.
var VERSION = '@VERSION@';
var SHELL = /*@SHELL@*/ [];
var CACHE = 'tazuline-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(SHELL); }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('tazuline-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

function networkFirst(request) {
  return fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (c) { c.put(request, copy); });
    }
    return response;
  }, function () {
    return caches.match(request, { ignoreSearch: true }).then(function (hit) {
      return hit || caches.match('./');
    });
  });
}

function cacheFirst(request) {
  return caches.match(request).then(function (hit) {
    if (hit) return hit;
    return fetch(request).then(function (response) {
      if (response.ok) {
        var copy = response.clone();
        caches.open(CACHE).then(function (c) { c.put(request, copy); });
      }
      return response;
    });
  });
}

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
  } else if (request.mode === 'navigate' || rest === '' || rest === 'index.html' ||
             rest === 'settings.json' || rest === 'manifest.webmanifest') {
    event.respondWith(networkFirst(request));
  }
});
