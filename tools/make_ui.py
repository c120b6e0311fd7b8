#!/usr/bin/env python3
"""Draws the interface icons (UI/<name>.png, 256 x 256 RGBA) from data/ui.tsv and the title
illustration UI/title.png (512 x 512): a cheerful cat asking for kana in a speech bubble.

usage: make_ui.py <asset-dir>
Writes <asset-dir>/.work/ui-used.json (icons drawn, for the credits).
"""
import concurrent.futures
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import draw  # noqa: E402
from common import NODE_MODULES, fail, rasterise, read_tsv, write_atomic  # noqa: E402
from iconify import IconError, IconSets, place  # noqa: E402
from make_pictures import svg_for  # noqa: E402

ICON_SIZE = 256
TITLE_SIZE = 512


def title_svg(sets, lettering):
    bubble = ('<path d="M196 40 H464 Q492 40 492 68 V212 Q492 240 464 240 H300 L236 292 '
              'L248 240 H196 Q168 240 168 212 V68 Q168 40 196 40 Z" fill="#ffffff" '
              'stroke="#5d4037" stroke-width="10" stroke-linejoin="round"/>')
    return draw.doc(
        place(sets, "noto:grinning-cat", 16, 196, 310)
        + bubble
        + lettering.path("あ", 262, 186, 124, "#e53935", stroke="#ffffff", stroke_width=6)
        + lettering.path("ア", 398, 186, 124, "#1e88e5", stroke="#ffffff", stroke_width=6)
        + place(sets, "noto:sparkles", 400, 250, 96))


def main():
    if len(sys.argv) != 2:
        fail("usage: make_ui.py <asset-dir>")
    out = sys.argv[1]
    work = os.path.join(out, ".work", "svg-ui")
    os.makedirs(os.path.join(out, "UI"), exist_ok=True)
    sets = IconSets(NODE_MODULES)
    lettering = draw.Lettering(os.path.join(out, "Fonts", "Nikumaru",
                                            "MPLUSRounded1c-Bold-subset.ttf"))
    jobs = []
    names = set()
    for r in read_tsv("ui.tsv"):
        if len(r) < 2 or r[0] in names:
            fail(f"ui.tsv: row {r!r} needs a new name and a recipe")
        names.add(r[0])
        try:
            svg = svg_for(sets, lettering, r[1])
        except (IconError, IndexError, KeyError) as e:
            fail(f"ui.tsv: {r[0]}: {e}")
        path = os.path.join(work, f"{r[0]}.svg")
        write_atomic(path, svg)
        jobs.append((path, os.path.join(out, "UI", f"{r[0]}.png"), ICON_SIZE))
    path = os.path.join(work, "title.svg")
    write_atomic(path, title_svg(sets, lettering))
    jobs.append((path, os.path.join(out, "UI", "title.png"), TITLE_SIZE))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for f in [pool.submit(rasterise, *j) for j in jobs]:
            f.result()
    used = {k: sorted(v) for k, v in sets.used.items()}
    write_atomic(os.path.join(out, ".work", "ui-used.json"), json.dumps(used, indent=1))
    print(f"assets: {len(jobs)} interface pictures drawn")


if __name__ == "__main__":
    main()
