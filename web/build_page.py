#!/usr/bin/python3
"""Builds the page folder from the wasm build and the generated assets.

  build_page.py --js tazuline.js --wasm tazuline.wasm --assets DIR --src web/ --game game/ --out www/
                [--atlases N]

Everything the page loads by URL gets a content-hashed name under a/ (the service worker and the
server may cache those for ever); index.html, sw.js, manifest.webmanifest and settings.json keep
fixed names. Fonts are subset to the characters the game's texts use and written as WOFF2; sounds
are encoded to Opus (in Ogg) with the WAV kept as the fallback for browsers that cannot decode
Opus; the interface pictures are packed into atlases (web/atlas.py, --atlases N); compressible
files get a brotli copy (name.br).
"""
import argparse
import brotli  # Debian's python3-brotli
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import wave

sys.dont_write_bytecode = True  # no __pycache__ in the source folder
import atlas  # web/atlas.py


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


class Out:
    def __init__(self, root):
        self.root = root
        self.shell = []
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(os.path.join(root, 'a'))

    def hashed(self, data, stem, ext):
        """Writes bytes as a/<stem>.<hash>.<ext>; returns the URL relative to the page."""
        safe = re.sub(r'[^A-Za-z0-9_-]+', '-', stem).strip('-') or 'file'
        url = 'a/%s.%s.%s' % (safe, digest(data), ext)
        with open(os.path.join(self.root, url), 'wb') as f:
            f.write(data)
        return url

    def fixed(self, name, data):
        with open(os.path.join(self.root, name), 'wb') as f:
            f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def game_characters(game_dir, extra_files):
    """Every character of the game's texts: printable ASCII and whatever the sources spell."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.update('\u00a0\u2026\u2013\u2014\u2018\u2019\u201c\u201d\u00d7\u00b7\u2022\u30fb')
    files = list(extra_files)
    for base, _, names in os.walk(game_dir):
        files += [os.path.join(base, n) for n in names if n.endswith(('.cpp', '.h'))]
    for path in files:
        try:
            text = read(path).decode('utf-8')
        except (OSError, UnicodeDecodeError) as e:
            sys.exit('build_page: cannot read %s: %s' % (path, e))
        chars.update(c for c in text if ord(c) >= 0xA0)
    return ''.join(sorted(chars))


def subset_font(src, text, workdir, name):
    text_file = os.path.join(workdir, 'chars.txt')
    with open(text_file, 'w', encoding='utf-8') as f:
        f.write(text)
    out = os.path.join(workdir, name + '.woff2')
    cmd = ['pyftsubset', src, '--text-file=' + text_file, '--flavor=woff2', '--output-file=' + out,
           '--layout-features=*', '--no-hinting', '--desubroutinize']
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('build_page: pyftsubset failed on %s:\n%s' % (src, r.stderr))
    return read(out)


def wav_length(path):
    with wave.open(path, 'rb') as w:
        return w.getnframes() / float(w.getframerate())


def opus(src, workdir, music):
    out = os.path.join(workdir, os.path.basename(src) + '.opus')
    cmd = ['opusenc', '--quiet', '--bitrate', '48', src, out]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('build_page: opusenc failed on %s:\n%s' % (src, r.stderr))
    return read(out)


def icon(src, size, workdir, maskable=False):
    """The title picture on the game's cream background; maskable icons keep it in the safe zone."""
    out = os.path.join(workdir, 'icon-%d%s.png' % (size, '-maskable' if maskable else ''))
    inner = int(size * (0.62 if maskable else 0.84))
    cmd = ['convert', '-size', '%dx%d' % (size, size), 'xc:#FDF3E1', '(', src, '-resize',
           '%dx%d' % (inner, inner), ')', '-gravity', 'center', '-composite', '-strip', out]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('build_page: ImageMagick failed making %s:\n%s' % (out, r.stderr))
    return read(out)


def main():
    ap = argparse.ArgumentParser()
    for a in ('js', 'wasm', 'assets', 'src', 'game', 'out', 'work'):
        ap.add_argument('--' + a, required=a != 'work')
    # Two atlases decode side by side on the browser's worker threads: measured sooner than one.
    ap.add_argument('--atlases', type=int, default=2)
    args = ap.parse_args()
    work = args.work or args.out + '.work'
    os.makedirs(work, exist_ok=True)
    out = Out(args.out)
    assets = args.assets

    build = {'assets': {'pictures': {}, 'fonts': {}, 'sounds': {}}, 'faces': {}}
    wasm = read(args.wasm)
    js = read(args.js)
    build['wasm'] = {'url': out.hashed(wasm, 'tazuline', 'wasm'), 'size': len(wasm)}
    build['js'] = {'url': out.hashed(js, 'tazuline', 'js'), 'size': len(js)}
    shell = [build['wasm']['url'], build['js']['url']]

    credits_path = os.path.join(assets, 'CREDITS.txt')
    credits = read(credits_path) if os.path.exists(credits_path) else b''
    build['credits'] = credits.decode('utf-8')

    # Fonts: each chain folder's faces, in order, as CSS families vt-<folder>-<n>.
    text = game_characters(args.game, [credits_path] if credits else [])
    fonts_dir = os.path.join(assets, 'Fonts')
    for folder in sorted(os.listdir(fonts_dir)) if os.path.isdir(fonts_dir) else []:
        chain = os.path.join(fonts_dir, folder, 'chain.txt')
        if not os.path.exists(chain):
            continue
        families = []
        for n, line in enumerate(l.strip() for l in read(chain).decode('utf-8').splitlines()):
            if not line or line.startswith('#'):
                continue
            family = 'vt-%s-%d' % (folder, len(families))
            data = subset_font(os.path.join(fonts_dir, folder, line), text, work, family)
            url = out.hashed(data, family, 'woff2')
            build['faces'][family] = {'url': url, 'size': len(data)}
            shell.append(url)
            families.append(family)
        build['assets']['fonts']['Fonts/' + folder] = {'families': families}

    # Pictures: every PNG under the asset folder but the contact sheet, by resource path. The
    # interface's (the home screen's) are packed into a few atlases, downloaded and decoded while
    # the code arrives; each quiz picture is a file of its own, fetched when its round shows it.
    ui = []
    for base, _, names in sorted(os.walk(assets)):
        for name in sorted(names):
            if not name.endswith('.png') or name == 'contact-sheet.png':
                continue
            full = os.path.join(base, name)
            path = os.path.relpath(full, assets)[:-4].replace(os.sep, '/')
            if path.startswith('UI/'):
                ui.append((path, full))
                continue
            build['assets']['pictures'][path] = {'url': out.hashed(read(full), path, 'png')}
    if ui:
        build['atlases'] = []
        for n, (data, rects) in enumerate(atlas.build([f for _, f in ui], work, count=args.atlases)):
            url = out.hashed(data, 'UI-atlas-%d' % n, 'png')
            shell.append(url)
            build['atlases'].append({'url': url, 'size': len(data)})
            for path, full in ui:
                if full in rects:
                    build['assets']['pictures'][path] = {'url': url, 'rect': rects[full]}

    # Sounds: Opus, with the WAV as fallback; the length is the WAV's.
    sounds_dir = os.path.join(assets, 'Sounds')
    for name in sorted(os.listdir(sounds_dir)) if os.path.isdir(sounds_dir) else []:
        if not name.endswith('.wav'):
            continue
        full = os.path.join(sounds_dir, name)
        path = 'Sounds/' + name[:-4]
        raw = read(full)
        music = wav_length(full) > 5
        build['assets']['sounds'][path] = {
            'url': out.hashed(opus(full, work, music), path, 'ogg'),  # Opus in Ogg
            'fallback': out.hashed(raw, path, 'wav'),
            'length': round(wav_length(full), 4),
        }

    # Icons and the web app manifest.
    title = os.path.join(assets, 'UI', 'title.png')
    icons = []
    urls = {}
    for size, maskable in ((180, False), (192, False), (512, False), (512, True)):
        data = icon(title, size, work, maskable)
        url = out.hashed(data, 'icon-%d%s' % (size, '-maskable' if maskable else ''), 'png')
        urls[(size, maskable)] = url
        if size == 192:
            shell.append(url)  # the page's own icon; the rest only when a browser installs it
        if size != 180:
            icons.append({'src': url, 'sizes': '%dx%d' % (size, size), 'type': 'image/png',
                          'purpose': 'maskable' if maskable else 'any'})
    manifest = read(os.path.join(args.src, 'manifest.webmanifest')).decode('utf-8')
    out.fixed('manifest.webmanifest', manifest.replace('"@ICONS@"', json.dumps(icons, indent=2)))

    # The loader, with the build's table, inside the page.
    app = read(os.path.join(args.src, 'app.js')).decode('utf-8')
    app = app.replace('/*@BUILD@*/ null', json.dumps(build, separators=(',', ':'), ensure_ascii=False))
    # In the page itself: it starts as the page is parsed, one round trip sooner.
    app = app.replace('</', '<\\/')
    page = read(os.path.join(args.src, 'index.html')).decode('utf-8')
    # Everything the first frame needs starts downloading while the page is parsed.
    preloads = ['<link rel="preload" href="%s" as="fetch" type="application/wasm" crossorigin>' % build['wasm']['url'],
                '<link rel="preload" href="%s" as="script">' % build['js']['url']]
    preloads += ['<link rel="preload" href="%s" as="font" type="font/woff2" crossorigin>' % f['url']
                 for f in build['faces'].values()]
    # The atlases' bytes are fetched by the loader (and decoded off the page's thread), so their
    # preloads are fetches too, with the mode fetch() uses.
    preloads += ['<link rel="preload" href="%s" as="fetch" crossorigin>' % a['url'] for a in build.get('atlases', [])]
    page = (page.replace('@PRELOADS@', '\n'.join(preloads)).replace('@APP_JS@', app).replace('@ICON_192@', urls[(192, False)])
            .replace('@ICON_180@', urls[(180, False)]))
    out.fixed('index.html', page)

    shell = ['./', 'manifest.webmanifest'] + shell
    version = digest(''.join(shell).encode('utf-8') + page.encode('utf-8'))
    sw = read(os.path.join(args.src, 'sw.js')).decode('utf-8')
    sw = sw.replace('@VERSION@', version).replace('/*@SHELL@*/ []', json.dumps(shell, indent=1))
    out.fixed('sw.js', sw)

    # Brotli beside every compressible file: the server sends name.br as it is when the browser
    # accepts it (smaller than its own gzip, and no compressing per request).
    for base, _, names in os.walk(args.out):
        for name in names:
            if name.endswith(('.wasm', '.js', '.html', '.webmanifest', '.txt', '.wav', '.json')):
                full = os.path.join(base, name)
                with open(full + '.br', 'wb') as f:
                    f.write(brotli.compress(read(full), quality=11))

    settings = os.path.join(args.src, 'settings.json')
    if os.path.exists(settings):
        shutil.copy(settings, os.path.join(args.out, 'settings.json'))
    shutil.rmtree(work, ignore_errors=True)
    size = sum(os.path.getsize(os.path.join(b, n)) for b, _, ns in os.walk(args.out) for n in ns
               if not n.endswith('.br'))
    print('build_page: %s (%d files, %.1f MB; version %s)' % (
        args.out, sum(1 for _, _, ns in os.walk(args.out) for n in ns if not n.endswith('.br')),
        size / 1e6, version))


if __name__ == '__main__':
    main()
