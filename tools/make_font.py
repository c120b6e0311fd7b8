"""Builds the label font chains, each a folder with its faces and chain.txt naming them in
fallback order:
  - "Fonts/Nikumaru": a rounded Latin + kana face and a Thai face, each subset by the one rule of
    tools/lib/charset.py (the browser's WOFF2 subsets take the same), then the faces of the other
    scripts a player's name may be written in (NAME_FACES);
  - "Fonts/NikumaruHans", for Simplified Chinese texts: Noto Sans CJK SC Bold subset to the
    ideographs and punctuation of the languages that name this chain (charset.hans_keep), then
    the faces of "Fonts/Nikumaru" as they are. Its own first face draws every ideograph, so no
    Chinese text takes the kana face's Japanese glyph forms.

Fails the build when a text the game can show has a character (or one its shaping needs) that the
face its chain gives it lacks (each language file's texts are checked against the chain its
@face header names), so a missing glyph is caught here and never shows on screen.

usage: make_font.py <asset-dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import charset  # noqa: E402
from common import NODE_MODULES, fail, write_atomic  # noqa: E402

import logging  # noqa: E402

try:
    from fontTools.merge import Merger
    from fontTools.ttLib import TTFont
except ImportError:
    fail("fontTools is missing: run 'bash scripts/setup' (Debian package fonttools)")

ROUNDED = os.path.join(NODE_MODULES, "@fontsource/m-plus-rounded-1c")
ROUNDED_WEIGHT = "700"
# Noto Sans Thai places a tone mark above an upper vowel (ตั้ง, เพื่อน) through its mark-to-mark
# positioning; the looped face drops or overlaps such marks under HarfBuzz.
THAI = "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf"

LATIN_KANA_FILE = "MPLUSRounded1c-Bold-subset.ttf"
THAI_FILE = "NotoSansThai-Bold-subset.ttf"

# Faces for names of the shared leaderboard (strangers' text) in scripts the game's own texts do
# not use, each subset to its script's blocks, after the two faces above in the chain. What a
# name shows of a character outside the chain is the replacement mark U+FFFD, which the last face
# draws; game/screens/BoardNames.cpp lists the same characters. Emoji have no face: a colour face
# is megabytes, so they show as that mark.
NOTO = "/usr/share/fonts/truetype/noto/"
NAME_FACES = [
    # (source, file in the chain, code points kept). The right-to-left faces keep the space, so
    # that a name of several words is one run, laid out right to left as a whole.
    (NOTO + "NotoSansHebrew-Bold.ttf", "NotoSansHebrew-Bold-subset.ttf",
     {0x20} | set(range(0x0591, 0x05C8)) | set(range(0x05D0, 0x05EB)) | set(range(0x05F0, 0x05F5))),
    (NOTO + "NotoSansArabic-Bold.ttf", "NotoSansArabic-Bold-subset.ttf",
     {0x20} | set(range(0x0600, 0x061C)) | set(range(0x061E, 0x0700))),
    # Latin Extended-A, Greek and Cyrillic letters, and the replacement mark.
    (NOTO + "NotoSans-Bold.ttf", "NotoSans-Bold-subset.ttf",
     set(range(0x0100, 0x0180)) | set(range(0x0386, 0x038B)) | {0x038C}
     | set(range(0x038E, 0x03A2)) | set(range(0x03A3, 0x03CF)) | set(range(0x0400, 0x0460))
     | {0xFFFD}),
]


# Noto Sans CJK Bold's collection (fonts-noto-cjk); the Simplified Chinese face is picked in it by
# name. Its subset drops the `locl` feature: a shaper told the text is Japanese (a ja locale)
# would otherwise swap in the Japanese forms the collection shares.
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SC_NAME = "Noto Sans CJK SC"
HANS_FILE = "NotoSansCJKsc-Bold-subset.otf"

# The chains this build makes, by resource path; a language file naming any other fails the build.
CHAINS = (charset.DEFAULT_FACE, charset.HANS_FACE)


def parse_range(text):
    out = set()
    for part in text.split(","):
        part = part.strip()
        if not part.upper().startswith("U+"):
            continue
        part = part[2:]
        if "-" in part:
            a, b = part.split("-")
            out |= set(range(int(a, 16), int(b, 16) + 1))
        else:
            out.add(int(part, 16))
    return out


def rounded_face(tmp, want):
    """Merges the published per-range pieces of the rounded face that hold any wanted character."""
    css_path = os.path.join(ROUNDED, f"{ROUNDED_WEIGHT}.css")
    with open(css_path, encoding="utf-8") as f:
        css = f.read()
    pieces = re.findall(r"url\(\./files/([^)]+?)\.woff2\)[^;]*;\s*unicode-range:\s*([^;]+);", css)
    if not pieces:
        fail(f"{css_path}: no font pieces found")
    parts = []
    for stem, rng in pieces:
        if parse_range(rng) & want:
            woff = os.path.join(ROUNDED, "files", stem + ".woff")
            font = TTFont(woff)
            font.flavor = None
            out = os.path.join(tmp, f"piece{len(parts)}.ttf")
            font.save(out)
            parts.append(out)
    merged = Merger().merge(parts)
    # The merge keeps the first piece's names; give the whole face one honest name.
    name = TTFont(parts[0])["name"]
    merged["name"] = name
    path = os.path.join(tmp, "rounded.ttf")
    merged.save(path)
    return path


def subset(src, dst, unicodes, extra=()):
    subprocess.run(["pyftsubset", src, charset.unicodes_arg(unicodes), f"--output-file={dst}",
                    *charset.SUBSET_LAYOUT, "--name-IDs=*", "--name-languages=*",
                    "--notdef-outline", "--no-hinting", "--desubroutinize", *extra],
                   check=True, stderr=subprocess.DEVNULL)


def collection_index(path, family):
    """The index of the face named `family` in the collection at `path`."""
    for k in range(64):
        try:
            font = TTFont(path, fontNumber=k, lazy=True)
        except Exception:  # past the last face (fontTools raises a bare error there)
            break
        if font["name"].getDebugName(1) == family:
            return k
    fail(f"{path} has no face named {family!r}: run 'bash scripts/setup' (fonts-noto-cjk)")


def faces_of(folder, chain):
    return [(f, set(TTFont(os.path.join(folder, f)).getBestCmap() or {})) for f in chain]


def clean(folder, chain):
    """Removes the faces of an earlier chain left in `folder`: only the chain's are packaged."""
    for name in os.listdir(folder):
        if name.endswith((".ttf", ".otf")) and name not in chain:
            os.remove(os.path.join(folder, name))


def main():
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    if len(sys.argv) != 2:
        fail("usage: make_font.py <asset-dir>")
    out_dir = os.path.join(sys.argv[1], charset.DEFAULT_FACE)
    hans_dir = os.path.join(sys.argv[1], charset.HANS_FACE)
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(hans_dir, exist_ok=True)
    for path in [THAI] + [src for src, _, _ in NAME_FACES]:
        if not os.path.exists(path):
            fail(f"{path} is missing: run 'bash scripts/setup' (Debian package fonts-noto-core)")
    if not os.path.exists(CJK):
        fail(f"{CJK} is missing: run 'bash scripts/setup' (Debian package fonts-noto-cjk)")
    try:
        by_face = charset.texts_by_face()
        hans = charset.hans_texts()
    except charset.SourceError as e:
        fail(str(e))
    unknown = sorted(set(by_face) - set(CHAINS))
    if unknown:
        fail("a language file names a font chain this build does not make: " + ", ".join(unknown)
             + " (made: " + ", ".join(CHAINS) + ")")
    texts = by_face[charset.DEFAULT_FACE]
    # The Simplified Chinese chain is made and checked even while no language names it.
    by_face.setdefault(charset.HANS_FACE, list(texts))
    keep = charset.keep(texts)
    # Every face takes the whole set and keeps what it has: a character goes to the first face of
    # the chain that has it, so the faces need not agree on who draws what.
    with tempfile.TemporaryDirectory() as tmp:
        src = rounded_face(tmp, keep)
        subset(src, os.path.join(out_dir, LATIN_KANA_FILE), keep)
    subset(THAI, os.path.join(out_dir, THAI_FILE), keep)
    for src, name, names_keep in NAME_FACES:
        subset(src, os.path.join(out_dir, name), names_keep)
    chain = [LATIN_KANA_FILE, THAI_FILE] + [name for _, name, _ in NAME_FACES]
    write_atomic(os.path.join(out_dir, "chain.txt"), "\n".join(chain) + "\n")
    clean(out_dir, chain)

    # The Simplified Chinese chain: its own first face, then copies of the default chain's.
    subset(CJK, os.path.join(hans_dir, HANS_FILE), charset.hans_keep(hans),
           [f"--font-number={collection_index(CJK, CJK_SC_NAME)}", "--layout-features-=locl"])
    for name in chain:
        shutil.copyfile(os.path.join(out_dir, name), os.path.join(hans_dir, name))
    hans_chain = [HANS_FILE] + chain
    write_atomic(os.path.join(hans_dir, "chain.txt"), "\n".join(hans_chain) + "\n")
    clean(hans_dir, hans_chain)

    faces = {charset.DEFAULT_FACE: faces_of(out_dir, chain),
             charset.HANS_FACE: faces_of(hans_dir, hans_chain)}
    problems = charset.build_problems(by_face, faces, hans)
    if problems:
        fail("the font chains cannot draw these texts:\n  " + "\n  ".join(problems))
    covered = set()
    for face in chain[2:]:
        covered |= set(TTFont(os.path.join(out_dir, face)).getBestCmap())
    names = set().union(*(keep for _, _, keep in NAME_FACES))
    missing = sorted(names - covered)
    if missing:
        fail("the name faces miss " + " ".join(f"U+{c:04X} {chr(c)!r}" for c in missing))
    sizes = ", ".join(f"{f} {os.path.getsize(os.path.join(out_dir, f)) // 1024} KiB" for f in chain)
    hans_size = os.path.getsize(os.path.join(hans_dir, HANS_FILE)) // 1024
    print(f"assets: font chains: {sizes}; {charset.HANS_FACE} adds {HANS_FILE} {hans_size} KiB; "
          f"draw all {len(texts)} texts of the game and {len(hans)} Simplified Chinese texts")


if __name__ == "__main__":
    main()
