"""The interface atlases of the page (used by build_page.py).

Each picture is trimmed to the box of its pixels that are not fully transparent, with `margin`
clear pixels of its own kept around them, and the trimmed boxes are packed tightly (MaxRects, best
short side fit) into near-square atlases, `pad` clear pixels apart: a neighbour's pixels stay
`margin + pad + margin` away, out of reach of the smoothing of a picture drawn smaller than it is.
Every pixel a picture keeps is copied as it is (PNG, lossless); what it loses was transparent.

A picture's rect is [x, y, w, h] in its atlas; a trimmed one adds where that part sits in the
picture and the picture's own size: [x, y, w, h, left, top, width, height].
"""
import os
import subprocess
import sys


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('build_page: %s is not a PNG' % path)
    return int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')


def magick(cmd, what):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('build_page: ImageMagick failed %s:\n%s' % (what, r.stderr))
    return r.stdout


def visible_box(path):
    """The box [x, y, w, h] of the pixels whose alpha is not 0, or None when there is none."""
    opaque = magick(['convert', path, '-alpha', 'extract', '-format', '%[fx:maxima]', 'info:'],
                    'reading ' + path)
    if float(opaque) == 0:
        return None
    # The box of what differs from a black (alpha 0) border around the alpha channel.
    size, x, y = magick(['convert', path, '-alpha', 'extract', '-bordercolor', 'black', '-border', '1',
                         '-format', '%@', 'info:'], 'reading ' + path).split('+')
    w, h = size.split('x')
    return [int(x) - 1, int(y) - 1, int(w), int(h)]


def trimmed(path, margin):
    """[left, top, w, h, width, height]: the part of the picture an atlas keeps, and its size."""
    width, height = png_size(path)
    box = visible_box(path)
    if box is None:
        return [0, 0, width, height, width, height]
    x0, y0 = max(0, box[0] - margin), max(0, box[1] - margin)
    x1, y1 = min(width, box[0] + box[2] + margin), min(height, box[1] + box[3] + margin)
    return [x0, y0, x1 - x0, y1 - y0, width, height]


def maxrects(sizes, bin_w, bin_h):
    """Places every (w, h) of `sizes` in a bin_w x bin_h bin; returns [(x, y)] or None."""
    free = [(0, 0, bin_w, bin_h)]
    placed = [None] * len(sizes)
    for i in sorted(range(len(sizes)), key=lambda i: (-max(sizes[i]), -min(sizes[i]), i)):
        w, h = sizes[i]
        best = None
        for fx, fy, fw, fh in free:
            if w <= fw and h <= fh:
                fit = (min(fw - w, fh - h), max(fw - w, fh - h), fy, fx)
                if best is None or fit < best[0]:
                    best = (fit, fx, fy)
        if best is None:
            return None
        x, y = best[1], best[2]
        placed[i] = (x, y)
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
        free = [a for i, a in enumerate(split)
                if not any(j != i and b[0] <= a[0] and b[1] <= a[1] and a[0] + a[2] <= b[0] + b[2]
                           and a[1] + a[3] <= b[1] + b[3] and (b != a or j < i)
                           for j, b in enumerate(split))]
    return placed


def pack(sizes, pad, max_side=4096):
    """The smallest near-square packing of `sizes`, `pad` apart: (width, height, [(x, y)])."""
    if not sizes:
        return 0, 0, []
    padded = [(w + pad, h + pad) for w, h in sizes]
    widest = max(w for w, _ in sizes)
    area = sum(w * h for w, h in padded)
    best = None
    # Each width from the widest picture up to twice the square's side; the bin is as tall as
    # needed, and the packing is measured by the box its pictures use.
    side = int(area ** 0.5)
    for bin_w in range(widest, min(max_side, 2 * side + widest) + 1, 4):
        placed = maxrects(padded, bin_w + pad, sum(h for _, h in padded))
        if placed is None:
            continue
        w = max(x + s[0] for (x, _), s in zip(placed, sizes))
        h = max(y + s[1] for (_, y), s in zip(placed, sizes))
        key = (w * h, max(w, h))
        if best is None or key < best[0]:
            best = (key, w, h, placed)
    if best is None or max(best[1], best[2]) > max_side:
        sys.exit('build_page: the interface pictures do not fit a %d px atlas' % max_side)
    return best[1], best[2], best[3]


def split(parts, count):
    """`parts` (name -> [.., w, h, ..]) in `count` groups of about the same area, largest first."""
    groups = [[] for _ in range(max(1, min(count, len(parts))))]
    load = [0] * len(groups)
    for name in sorted(parts, key=lambda n: (-parts[n][2] * parts[n][3], n)):
        g = load.index(min(load))
        groups[g].append(name)
        load[g] += parts[name][2] * parts[name][3]
    return [sorted(g) for g in groups if g]


def build(files, workdir, count=1, pad=2, margin=4):
    """Packs `files` (PNG paths) into `count` atlases; returns [(png bytes, {file: rect})]."""
    parts = {f: trimmed(f, margin) for f in files}
    out = []
    for n, group in enumerate(split(parts, count)):
        width, height, placed = pack([(parts[f][2], parts[f][3]) for f in group], pad)
        png = os.path.join(workdir, 'atlas-%d.png' % n)
        cmd = ['convert', '-size', '%dx%d' % (width, height), 'xc:none']
        rects = {}
        for f, (x, y) in zip(group, placed):
            left, top, w, h, fw, fh = parts[f]
            cmd += ['(', f, '-crop', '%dx%d+%d+%d' % (w, h, left, top), '+repage', ')',
                    '-geometry', '+%d+%d' % (x, y), '-compose', 'copy', '-composite']
            rects[f] = [x, y, w, h] if (w, h) == (fw, fh) else [x, y, w, h, left, top, fw, fh]
        cmd += ['-strip', '-define', 'png:compression-level=9', '-define', 'png:color-type=6', png]
        magick(cmd, 'making the atlas')
        with open(png, 'rb') as f:
            out.append((f.read(), rects))
    return out
