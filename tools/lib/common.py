"""Shared helpers of the asset build: tool paths, the word table, atomic writes."""
import os
import subprocess
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(TOOLS, "data")
NODE_MODULES = os.path.join(TOOLS, "node_modules")


def fail(msg):
    print(f"assets: error: {msg}", file=sys.stderr)
    sys.exit(1)


def read_tsv(name):
    rows = []
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            rows.append(line.split("\t"))
    return rows


def words():
    """(position, folder, picture, answer, script) in play order (the sixth column, where a word's
    parts meet, is the game's alone)."""
    out = []
    for r in read_tsv("words.tsv"):
        if len(r) != 6:
            fail(f"words.tsv: row {r!r} has {len(r)} columns, expected 6")
        out.append((int(r[0]), r[1], r[2], r[3], r[4]))
    if [w[0] for w in out] != list(range(len(out))):
        fail("words.tsv: positions are not 0, 1, 2, ... in order")
    return out


def write_atomic(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(tmp, mode, **({} if mode == "wb" else {"encoding": "utf-8"})) as f:
        f.write(data)
    os.replace(tmp, path)


def rasterise(svg_path, png_path, size):
    """SVG to a size x size RGBA PNG with rsvg-convert; raises on failure."""
    tmp = png_path + ".tmp.png"
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                    "--format", "png", "--output", tmp, svg_path], check=True)
    os.replace(tmp, png_path)
