#!/usr/bin/python3
"""What each part of the browser build's code costs: the wasm's function bodies by size, read from
its name section, and grouped by where they come from (the game, the engine, the database
client, JSON, the C++ and C libraries), each group also as brotli would send it.

  bench/web/wasm_sizes.py WASM [TOP]

The page's wasm carries no names: link a copy with them, the same link with --profiling-funcs
(which names functions and changes no code):
  ninja -C build-web -t commands app/web/tazuline.js | tail -1   # the link line; add
  --profiling-funcs and another -o
"""
import collections
import re
import sys

import brotli  # Debian's python3-brotli

GROUPS = [  # (pattern on the demangled name, group); the first that matches
    (r'^std::__2::__function::__func<(Register\w+)', 'game: screen and panel templates'),
    (r'nlohmann', 'JSON (nlohmann)'),
    (r'rtdb::|Rtdb|Fetch(Transport|Call)|vt_fetch', 'database client'),
    (r'^gs::|GPGS|GameServices', 'game services'),
    (r'^eng::|WebBackend|LocalStorage|TextStorage', 'engine and browser backend'),
    (r'^(dlmalloc|dlfree|dlrealloc|emmalloc|malloc|free|realloc|dispose_chunk|sbrk|internal_memalign)', 'malloc'),
    (r'printf|^fmt_|strto|floatscan|scanf|^__(multf3|divtf3|addtf3|subtf3|extend|trunc|fix|float)|sinf|cosf|powf|expf|logf|^mem|^str', 'C library'),
    (r'^std::', 'C++ library'),
    (r'.', 'game'),
]


def leb(b, i):
    r = s = 0
    while True:
        x = b[i]
        i += 1
        r |= (x & 0x7f) << s
        s += 7
        if x < 0x80:
            return r, i


def read(path):
    data = open(path, 'rb').read()
    if data[:4] != b'\0asm':
        sys.exit('wasm_sizes: %s is not a wasm module' % path)
    i, imports, bodies, names, sections = 8, 0, [], {}, []
    while i < len(data):
        sid = data[i]
        n, i = leb(data, i + 1)
        end = i + n
        sections.append((sid, n))
        if sid == 2:  # imports: functions are numbered after the imported ones
            count, j = leb(data, i)
            for _ in range(count):
                for _ in range(2):
                    length, j = leb(data, j)
                    j += length
                kind = data[j]
                j += 1
                if kind == 0:
                    imports += 1
                    _, j = leb(data, j)
                elif kind in (1, 2):
                    j += kind == 1
                    flags, j = leb(data, j)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                else:
                    j += 2
        elif sid == 10:
            count, j = leb(data, i)
            for _ in range(count):
                length, j = leb(data, j)
                bodies.append(data[j:j + length])
                j += length
        elif sid == 0:
            length, j = leb(data, i)
            if data[j:j + length] == b'name':
                j += length
                while j < end:
                    sub = data[j]
                    size, j = leb(data, j + 1)
                    if sub == 1:
                        count, k = leb(data, j)
                        for _ in range(count):
                            index, k = leb(data, k)
                            length, k = leb(data, k)
                            names[index] = data[k:k + length].decode('utf-8', 'replace')
                            k += length
                    j += size
        i = end
    return sections, [(names.get(k + imports, '#%d' % k), b) for k, b in enumerate(bodies)]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sections, functions = read(sys.argv[1])
    top = int(sys.argv[2]) if len(sys.argv) == 3 else 30
    total = sum(len(b) for _, b in functions)
    if not any(not n.startswith('#') for n, _ in functions):
        print('wasm_sizes: no name section (link with --profiling-funcs); groups need names')
    kinds = {1: 'types', 2: 'imports', 3: 'functions', 7: 'exports', 10: 'code', 11: 'data', 0: 'custom'}
    print('sections: ' + ', '.join('%s %d' % (kinds.get(s, s), n) for s, n in sections))
    groups = collections.defaultdict(list)
    for name, body in functions:
        groups[next(g for p, g in GROUPS if re.search(p, name))].append(body)
    print('%d functions, %d bytes of code; by group (raw, brotli of the group alone):' % (len(functions), total))
    for g, bodies in sorted(groups.items(), key=lambda kv: -sum(map(len, kv[1]))):
        raw = sum(map(len, bodies))
        print('  %8d %5.1f%% %8d  %s (%d)' % (raw, 100.0 * raw / total, len(brotli.compress(b''.join(bodies), quality=11)), g, len(bodies)))
    print('the %d largest functions:' % top)
    for name, body in sorted(functions, key=lambda f: -len(f[1]))[:top]:
        print('  %7d  %s' % (len(body), name[:140]))


if __name__ == '__main__':
    main()
