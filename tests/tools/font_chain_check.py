#!/usr/bin/python3
"""Every text the game can show is drawn by its font chain's own faces: each character, and each
one its shaping needs, is in the cmap of the face the chain gives it (tools/lib/charset.py's
rule), for every chain of the asset folder with the texts drawn with it (a language's with the
chain its data file names) and the credits page the game shows from it; and every ideograph of a
Simplified Chinese text is in that chain's first face. Prints one line per text that is not, and
exits 1.

usage: font_chain_check.py ASSET_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "lib"))
import charset  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402


def chains(asset_dir):
    """{folder: [(face file, its cmap's code points)]} of every font chain of the asset folder."""
    out = {}
    fonts = os.path.join(asset_dir, "Fonts")
    for folder in sorted(os.listdir(fonts)) if os.path.isdir(fonts) else []:
        listed = os.path.join(fonts, folder, "chain.txt")
        if not os.path.exists(listed):
            continue
        with open(listed, encoding="utf-8") as f:
            names = [n.strip() for n in f if n.strip() and not n.startswith("#")]
        out[folder] = [(n, set(TTFont(os.path.join(fonts, folder, n)).getBestCmap() or {}))
                       for n in names]
    return out


def main(argv):
    if len(argv) != 2:
        print(__doc__.split("usage: ")[1].strip(), file=sys.stderr)
        return 2
    asset_dir = argv[1]
    found = chains(asset_dir)
    if not found:
        print(f"font_chain_check: no font chain in {asset_dir}/Fonts", file=sys.stderr)
        return 1
    by_face = charset.texts_by_face()
    credits = os.path.join(asset_dir, "CREDITS.txt")
    if os.path.exists(credits):
        with open(credits, encoding="utf-8") as f:
            shown = [(f"CREDITS.txt:{k}", t) for k, t in enumerate(f.read().splitlines(), 1)
                     if t.strip()]
        by_face = {face: texts + shown for face, texts in by_face.items()}
    # A chain no language names yet draws what the default chain draws.
    for folder in found:
        by_face.setdefault(f"Fonts/{folder}", by_face[charset.DEFAULT_FACE])
    problems = charset.build_problems(by_face, {f"Fonts/{f}": faces for f, faces in found.items()},
                                      charset.hans_texts())
    for line in problems:
        print(line)
    if not problems:
        print(f"font_chain_check: {sum(len(t) for t in by_face.values())} texts drawn whole by "
              + ", ".join(f"Fonts/{f} ({len(faces)} faces)" for f, faces in found.items()))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
