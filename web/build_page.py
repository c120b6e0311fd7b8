#!/usr/bin/python3
"""Builds the page folder from the wasm build and the generated assets.

  build_page.py --js tazuline.js --wasm tazuline.wasm --assets DIR --src web/ --game game/ --out www/

Everything the page loads by URL gets a content-hashed name under a/ (the service worker and the
server may cache those for ever); index.html, sw.js, manifest.webmanifest and settings.json keep
fixed names. Fonts are subset by the desktop font build's rule (tools/lib/charset.py: every
text the game can show) and written as WOFF2; sounds are encoded to Opus (in Ogg) with the WAV
kept as the fallback for browsers that cannot decode Opus; the interface pictures become one
atlas, loaded once the first frame is complete, and the home screen's pictures are small atlases
of their own (WebP, with a PNG for a browser that cannot decode it) at the sizes the canvas draws
them, one per canvas scale; compressible files get a brotli copy (name.br).
"""
import argparse
import brotli  # Debian's python3-brotli
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools', 'lib'))
import charset  # noqa: E402  the one rule for the characters a subset keeps
from fontTools.ttLib import TTFont  # noqa: E402  Debian's fonttools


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


def draws_anything(data):
    """Whether a subset face still has a glyph with an outline: one without (a face of the chain
    for names' scripts, of which the page's texts hold no letter) is refused by browsers."""
    font = TTFont(io.BytesIO(data))
    if 'glyf' in font:
        glyf = font['glyf']
        return any(glyf[g].numberOfContours != 0 for g in font.getGlyphOrder())
    return 'CFF ' in font or 'CFF2' in font


def subset_font(src, keep, workdir, name):
    """`src` subset to the characters `keep` (tools/lib/charset.py's rule), as WOFF2 bytes."""
    out = os.path.join(workdir, name + '.woff2')
    cmd = ['pyftsubset', src, charset.unicodes_arg(keep), '--flavor=woff2', '--output-file=' + out,
           *charset.SUBSET_LAYOUT, '--no-hinting', '--desubroutinize']
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('build_page: pyftsubset failed on %s:\n%s' % (src, r.stderr))
    return read(out)


def cmap_of(data):
    """The code points a face's cmap maps (the face as bytes: TrueType or WOFF2)."""
    return set(TTFont(io.BytesIO(data)).getBestCmap() or {})


def face_box(data):
    """A face's [ascent, descent] at 100 px as the browser measures its box (fontBoundingBox*):
    the hhea line metrics. The page hands it to the game for a face not loaded yet, so a chain's
    line metrics are the same whichever of its faces have arrived."""
    font = TTFont(io.BytesIO(data))
    upm = font['head'].unitsPerEm
    # (Whole pixels at 100 px, rounded half up, as the browser gives them.)
    return [int(font['hhea'].ascent * 100 / upm + 0.5), int(-font['hhea'].descent * 100 / upm + 0.5)]


def parse_range(value):
    """The code points of a unicode-range value unicode_range wrote."""
    for span in value.split(','):
        a, _, b = span[2:].partition('-')
        yield from range(int(a, 16), int(b or a, 16) + 1)


# What the home screen's first frame draws of the default chain, where the chain's faces have it:
# ASCII, Latin-1's signs, punctuation, currency signs and the glyphs of the home screen's round buttons
# (game/templates/HomeScreen.cpp: My words' kana). tests/web/fonts.test.mjs checks that the home
# screen fetches nothing more.
FIRST_FRAME = (set(range(0x20, 0x7F)) | set(range(0xA0, 0xC0)) | {0xD7, 0xF7} | set(range(0x2000, 0x2070)) |
               set(range(0x20A0, 0x20C1)) | {ord('あ')})


def unicode_range(cmap):
    """A CSS unicode-range value covering exactly the code points `cmap` maps."""
    spans, points = [], sorted(cmap)
    for cp in points:
        if spans and cp == spans[-1][1] + 1:
            spans[-1][1] = cp
        else:
            spans.append([cp, cp])
    return ','.join('U+%X' % a if a == b else 'U+%X-%X' % (a, b) for a, b in spans)


# How many later interface atlases (every interface picture whole, for every other screen and
# panel): more would pack less tightly, and none of them is waited for.
ATLAS_COUNT = 1


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('build_page: %s is not a PNG' % path)
    return int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')


def pack(sizes, width):
    """MaxRects packing of `sizes` {key: (w, h)} into a strip `width` wide, each placed where its
    bottom edge is lowest (then leftmost), largest first. Returns ({key: (x, y)}, height), or None
    when something is wider than the strip."""
    free = [(0, 0, width, 1 << 30)]
    placed, height = {}, 0
    for key in sorted(sizes, key=lambda k: (-max(sizes[k]), -sizes[k][0] * sizes[k][1], k)):
        w, h = sizes[key]
        best = None
        for fx, fy, fw, fh in free:
            if w <= fw and h <= fh and (best is None or (fy + h, fx) < (best[1] + h, best[0])):
                best = (fx, fy)
        if best is None:
            return None
        x, y = best
        placed[key] = best
        height = max(height, y + h)
        # Every free rectangle the new one overlaps is split into what is left of it on each side.
        split = []
        for fx, fy, fw, fh in free:
            if x >= fx + fw or x + w <= fx or y >= fy + fh or y + h <= fy:
                split.append((fx, fy, fw, fh))
                continue
            if x > fx:
                split.append((fx, fy, x - fx, fh))
            if x + w < fx + fw:
                split.append((x + w, fy, fx + fw - x - w, fh))
            if y > fy:
                split.append((fx, fy, fw, y - fy))
            if y + h < fy + fh:
                split.append((fx, y + h, fw, fy + fh - y - h))
        free = [r for i, r in enumerate(split) if not any(
            j != i and o[0] <= r[0] and o[1] <= r[1] and o[0] + o[2] >= r[0] + r[2] and
            o[1] + o[3] >= r[1] + r[3] and (o != r or j < i) for j, o in enumerate(split))]
    return placed, height


def tightest(sizes):
    """The packing of `sizes` with the least area among the near-square ones (sides at most 1.3
    apart, where any is), over the strip widths worth trying; returns ({key: (x, y)}, width,
    height)."""
    area = sum(w * h for w, h in sizes.values())
    widest = max(w for w, _ in sizes.values())
    best = None
    for width in range(widest, int(area ** 0.5 * 2) + widest + 1, 2):
        got = pack(sizes, width)
        if got is None:
            continue
        placed, height = got
        used = max(x + sizes[k][0] for k, (x, _) in placed.items())
        key = (max(used, height) > 1.3 * min(used, height), used * height, abs(used - height))
        if best is None or key < best[0]:
            best = (key, placed, used, height)
    return best[1], best[2], best[3]


def atlases(files, workdir, count=1, pad=2):
    """Packs the pictures into `count` PNGs of about the same area, each picture whole (its own
    pixels as they are) and `pad` clear pixels from its neighbours and the atlas's edge, so
    smoothing never reaches a neighbour. Returns [(bytes, {file: [x, y, w, h]})]."""
    sizes = {f: png_size(f) for f in files}
    # Into groups of about the same area, largest first into the emptiest.
    groups = [[] for _ in range(max(1, min(count, len(files))))]
    for f in sorted(files, key=lambda f: (-sizes[f][0] * sizes[f][1], f)):
        min(groups, key=lambda g: (sum(sizes[o][0] * sizes[o][1] for o in g), len(g))).append(f)
    out = []
    for n, group in enumerate(groups):
        placed, width, height = tightest({f: (sizes[f][0] + pad, sizes[f][1] + pad) for f in group})
        rects = {}
        png = os.path.join(workdir, 'atlas-%d.png' % n)
        cmd = ['convert', '-size', '%dx%d' % (width + pad, height + pad), 'xc:none']
        for f in group:
            rects[f] = [placed[f][0] + pad, placed[f][1] + pad, sizes[f][0], sizes[f][1]]
            cmd += [f, '-geometry', '+%d+%d' % (rects[f][0], rects[f][1]), '-composite']
        cmd += ['-strip', '-define', 'png:compression-level=9', png]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit('build_page: ImageMagick failed making an atlas:\n' + r.stderr)
        out.append((read(png), rects))
    return out


# The pictures the home screen draws, by resource path, and the longer side it draws each at in
# canvas units (game/templates/HomeScreen.cpp; tests/web/atlas.test.mjs checks them against the
# home screen's tree). The first frame needs these: they come as one small atlas per canvas scale
# in HOME_SCALES (the canvas's device pixels per unit: 1 on a 360x640 phone at 2x, 1.5 at 3x),
# and the page takes the smallest that is at least its own scale.
HOME_PICTURES = {'UI/title': 270, 'UI/coin': 64, 'UI/play': 85, 'UI/settings': 72, 'UI/trophy': 72,
                 'UI/medal': 72, 'UI/podium': 72, 'UI/star': 72, 'UI/apps': 72, 'UI/exit': 72}
HOME_SCALES = (1, 1.5, 2)
# cwebp's settings for them: lossy colour at a quality where the drawn icons look as the files
# do, their alpha lossless (edges over the buttons), sharp RGB to YUV for the icons' flat colours.
WEBP = ['-q', '90', '-alpha_q', '100', '-m', '6', '-sharp_yuv', '-metadata', 'none', '-quiet']


def home_atlases(ui, workdir):
    """The home screen's pictures at each scale of HOME_SCALES: [(scale, webp, png, {path: rect})].
    Each picture is resized (never enlarged) so its longer side is its drawn size times the scale,
    rounded up."""
    files = dict(ui)
    missing = sorted(set(HOME_PICTURES) - set(files))
    if missing:
        sys.exit('build_page: the home screen\'s pictures %s are not in the assets' % ', '.join(missing))
    out = []
    for scale in HOME_SCALES:
        small = {}
        for path, units in sorted(HOME_PICTURES.items()):
            w, h = png_size(files[path])
            side = min(max(w, h), int(-(-units * scale // 1)))
            dst = os.path.join(workdir, 'home-%s-%s.png' % (scale, path.replace('/', '-')))
            r = subprocess.run(['convert', files[path], '-resize', '%dx%d' % (side, side), '-strip', dst],
                               capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit('build_page: ImageMagick failed resizing %s:\n%s' % (path, r.stderr))
            small[dst] = path
        [(png, rects)] = atlases(list(small), workdir, 1)
        src = os.path.join(workdir, 'atlas-0.png')
        webp = os.path.join(workdir, 'home-%s.webp' % scale)
        r = subprocess.run(['cwebp', *WEBP, src, '-o', webp], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit('build_page: cwebp failed on the home atlas:\n' + r.stderr)
        out.append((scale, read(webp), png, {small[f]: rect for f, rect in rects.items()}))
    return out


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

    # Fonts: each chain folder's faces, in order, as CSS families vt-<folder>-<n>, subset by the
    # desktop's rule to the texts drawn with that chain; a chain that cannot draw its texts with its
    # own faces fails the build. A face file another chain already has (the Simplified Chinese
    # chain repeats the default chain's faces) is that chain's family again, one download for both.
    # Each face of the default chain is cut by unicode-range into the part the home screen's first
    # frame draws (FIRST_FRAME: Latin, punctuation and the home screen's glyphs, where no earlier
    # face of the chain has them), which the page loads before it starts, and the rest (kana,
    # Thai...), declared for its characters and fetched the first time a label draws one of them
    # (web_backend.js); the faces of a chain no default language uses come whole when a label
    # first uses the chain. The faces a language's own texts need are loaded before the first
    # frame for a player who has chosen it (BUILD.languages).
    try:
        by_face = charset.texts_by_face(args.game)
        hans = charset.hans_texts(args.game)
        languages = charset.language_files(args.game)
        own = charset.characters(charset.game_texts(args.game))
        eager = {charset.DEFAULT_FACE} | {l.face for l in languages if l.value in (0, 1)}
    except charset.SourceError as e:
        sys.exit('build_page: %s' % e)
    credit_texts = [('CREDITS.txt:%d' % k, t) for k, t in
                    enumerate(credits.decode('utf-8').splitlines(), 1) if t.strip()]
    fonts_dir = os.path.join(assets, 'Fonts')
    built = {}  # digest of a face file: (family, its cmap)
    chain_faces = {}
    for folder in sorted(os.listdir(fonts_dir)) if os.path.isdir(fonts_dir) else []:
        chain = os.path.join(fonts_dir, folder, 'chain.txt')
        if not os.path.exists(chain):
            continue
        path = 'Fonts/' + folder
        texts = by_face.setdefault(path, by_face[charset.DEFAULT_FACE])
        keep = charset.keep(texts)
        families, cmaps, lazy, earlier = [], [], [], set()
        for n, line in enumerate(l.strip() for l in read(chain).decode('utf-8').splitlines()):
            if not line or line.startswith('#'):
                continue
            source = read(os.path.join(fonts_dir, folder, line))
            if digest(source) in built:
                family, cmap = built[digest(source)]
                families.append(family)
                cmaps.append((family, cmap))
                earlier |= cmap
                continue
            family = 'vt-%s-%d' % (folder, len(families))
            src = os.path.join(fonts_dir, folder, line)
            data = subset_font(src, keep, work, family)
            if not draws_anything(data):
                print('build_page: %s/%s draws none of the page\'s characters; left out' % (folder, line))
                continue
            cmap = cmap_of(data)
            box = face_box(data)
            if path in eager:
                first = (cmap & FIRST_FRAME) - earlier
                # (A part that draws nothing an earlier face lacks is never drawn: left out.)
                parts = [p for p in (first, cmap - first) if p - earlier]
                parts = [(family if len(parts) == 1 else family + '.' + str(k), p) for k, p in enumerate(parts)]
                for key, part in parts:
                    seg = data if part == cmap else subset_font(src, part, work, key.replace('.', '-'))
                    face = {'url': out.hashed(seg, key, 'woff2'), 'size': len(seg), 'box': box}
                    if key != family:
                        face['family'] = family
                    if part != first:  # not the first frame's: declared for what it draws
                        face['range'] = unicode_range(part - earlier)
                        face['lazy'] = True
                        face['soon'] = bool((part - earlier) & own)  # every language's labels draw these
                    elif part != cmap:
                        face['range'] = unicode_range(part)
                    if not face.get('lazy'):
                        shell.append(face['url'])
                    build['faces'][key] = face
            elif cmap - earlier:
                build['faces'][family] = {'url': out.hashed(data, family, 'woff2'), 'size': len(data),
                                          'box': box, 'range': unicode_range(cmap - earlier), 'lazy': True}
                lazy.append(family)
            built[digest(source)] = (family, cmap)
            families.append(family)
            cmaps.append((family, cmap))
            earlier |= cmap
        chain_faces[path] = cmaps
        build['assets']['fonts'][path] = {'families': families, 'lazy': lazy}
    # What a player who has chosen a language needs before the first frame: every declared face
    # of that language's chain that draws a character of its texts. A stored value that names no
    # language reads as Thai (game/localisation/Locale.h), so the page takes BUILD.fallbackLanguage's.
    build['languages'] = {}
    for lang in languages:
        chars = charset.characters(lang.texts)
        fams = build['assets']['fonts'].get(lang.face, {}).get('families', [])
        need = sorted(k for k, f in build['faces'].items() if f.get('lazy') and f.get('family', k) in fams and
                      chars & set(parse_range(f['range'])))
        build['languages'][str(lang.value)] = need
        if lang.code == 'th':
            build['fallbackLanguage'] = str(lang.value)
    # The credits page the game shows is the assets' copy of CREDITS.md: checked as it is.
    problems = charset.build_problems({p: t + credit_texts for p, t in by_face.items()},
                                      chain_faces, hans)
    if problems:
        sys.exit('build_page: the font chains cannot draw these texts (rebuild the assets '
                 'from these sources):\n  %s' % '\n  '.join(problems))

    # Pictures: every PNG under the asset folder but the contact sheet, by resource path. The
    # interface's (the home screen's) are one atlas, one download for the first frame; each quiz
    # picture is a file of its own, fetched when its round shows it.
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
        # The home screen's own first (the shell keeps the WebPs: every browser that runs the
        # worker decodes them), then every interface picture whole in the later atlases.
        build['home'] = []
        for scale, webp, png, rects in home_atlases(ui, work):
            entry = {'scale': scale, 'url': out.hashed(webp, 'UI-home-%sx' % scale, 'webp'),
                     'png': out.hashed(png, 'UI-home-%sx' % scale, 'png'), 'rects': rects}
            shell.append(entry['url'])
            build['home'].append(entry)
        build['atlases'] = []
        for data, rects in atlases([f for _, f in ui], work, ATLAS_COUNT):
            url = out.hashed(data, 'UI-atlas', 'png')
            build['atlases'].append(url)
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
    # The page's own icon (the tab's) is a small one: a browser fetches it while the code still
    # downloads, on the same slow link; the larger ones only when the game is installed.
    for size, maskable in ((48, False), (180, False), (192, False), (512, False), (512, True)):
        data = icon(title, size, work, maskable)
        url = out.hashed(data, 'icon-%d%s' % (size, '-maskable' if maskable else ''), 'png')
        urls[(size, maskable)] = url
        if size == 48:
            shell.append(url)  # the page's own icon; the rest only when a browser installs it
        if size not in (48, 180):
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
                 for f in build['faces'].values() if not f.get('lazy')]
    # (The pictures are not preloaded: the loader asks for the home screen's as the code's last
    # bytes arrive, so they never share the network with it, and for the rest once the home
    # screen is complete.)
    page = (page.replace('@PRELOADS@', '\n'.join(preloads)).replace('@APP_JS@', app).replace('@ICON_48@', urls[(48, False)])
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
