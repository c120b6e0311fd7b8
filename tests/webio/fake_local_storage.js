// window.localStorage for the wasm unit tests under Node: the Storage interface the game uses
// (getItem, setItem, removeItem, key, length), string values, insertion order, and two knobs the
// tests turn: a quota in UTF-16 code units over keys and values (a write past it throws a
// QuotaExceededError DOMException-like error), and storage switched off (every use throws a
// SecurityError), as browsers do.
(function () {
  var items = new Map();
  var quota = -1;
  var unavailable = false;
  function error(name, message) {
    var e = new Error(message);
    e.name = name;
    return e;
  }
  function check() {
    if (unavailable) throw error('SecurityError', 'The operation is insecure.');
  }
  function used() {
    var n = 0;
    items.forEach(function (v, k) { n += k.length + v.length; });
    return n;
  }
  var storage = {
    getItem: function (k) { check(); k = String(k); return items.has(k) ? items.get(k) : null; },
    setItem: function (k, v) {
      check();
      k = String(k); v = String(v);
      var after = used() + v.length - (items.has(k) ? items.get(k).length : -k.length);
      if (quota >= 0 && after > quota) {
        throw error('QuotaExceededError',
                    "Failed to execute 'setItem' on 'Storage': Setting the value of '" + k +
                    "' exceeded the quota.");
      }
      items.set(k, v);
    },
    removeItem: function (k) { check(); items.delete(String(k)); },
    clear: function () { check(); items.clear(); },
    key: function (i) { check(); var keys = Array.from(items.keys()); return i < keys.length ? keys[i] : null; },
  };
  Object.defineProperty(storage, 'length', { get: function () { check(); return items.size; } });
  Object.defineProperty(globalThis, 'localStorage', {
    configurable: true,
    get: function () { check(); return storage; },
  });
  globalThis.vtFakeStorage = {
    reset: function () { items.clear(); quota = -1; unavailable = false; },
    setQuota: function (q) { quota = q; },
    setUnavailable: function (off) { unavailable = !!off; },
  };
})();
