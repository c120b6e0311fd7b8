#!/usr/bin/env python3
"""Checks the language data files against the English one.

usage: check_languages.py [FOLDER] [--reference EN_TSV]

FOLDER defaults to game/localisation/languages; the reference defaults to FOLDER/en.tsv.
Every *.tsv in FOLDER (the reference too) must be UTF-8 with LF line ends and hold the header
fields @code (the file's own name), @value (an integer no other file uses), @name, @face and
@line_spacing (a positive number) once each, then one row per key: key, TAB, text. A text holds
no TAB, no escape other than \\n and \\\\, and exactly the placeholders {0}, {1}... of the
reference's text for the same key; each file holds exactly the reference's keys, once each.
Prints every problem as FILE:LINE: message (FILE: message when it concerns the whole file) and
exits 1 if there is any, 0 otherwise.
"""
import argparse
import os
import re
import sys

HEADERS = ("code", "value", "name", "face", "line_spacing")
PLACEHOLDER = re.compile(r"\{(\d+)\}")
ESCAPE = re.compile(r"\\(.?)")


class LanguageFile:
    """One parsed file: its header fields and rows, each with the line it came from."""

    def __init__(self, path):
        self.path = path
        self.headers = {}  # field -> (value, line)
        self.rows = {}  # key -> (text, line)
        self.problems = []  # (line, message)

    def problem(self, line, message):
        self.problems.append((line, message))


def parse(path):
    lang = LanguageFile(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        lang.problem(0, f"cannot be read: {e.strerror}")
        return lang
    if data.startswith(b"\xef\xbb\xbf"):
        lang.problem(1, "starts with a byte order mark; the file must be plain UTF-8")
        data = data[3:]
    first_cr = 0
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if raw.endswith(b"\r"):
            first_cr = first_cr or number
            raw = raw[:-1]
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            lang.problem(number, f"not UTF-8 (byte {e.start + 1} of the line)")
            continue
        if not line.strip() or line.startswith("#"):
            continue
        if "\t" not in line:
            lang.problem(number, "no TAB between the key and its text")
            continue
        key, text = line.split("\t", 1)
        if key != key.strip() or not key:
            lang.problem(number, f"key '{key}' is empty or has spaces around it")
            continue
        if key.startswith("@"):
            field = key[1:]
            if field not in HEADERS:
                lang.problem(number, f"unknown header field @{field}")
            elif field in lang.headers:
                first = lang.headers[field][1]
                lang.problem(number, f"@{field} given twice (first on line {first})")
            else:
                lang.headers[field] = (text, number)
            continue
        if key in lang.rows:
            lang.problem(number, f"key {key} given twice (first on line {lang.rows[key][1]})")
            continue
        lang.rows[key] = (text, number)
        check_text(lang, number, text)
    if first_cr:
        lang.problem(first_cr, "CR LF line end (the first one); the file must use LF line ends")
    return lang


def check_text(lang, number, text):
    if "\t" in text:
        lang.problem(number, "TAB inside the text")
    for m in ESCAPE.finditer(text.replace("\\\\", "")):
        if m.group(1) != "n":
            lang.problem(number, f"unknown escape '\\{m.group(1)}' (only \\n and \\\\)")
    if not text.strip():
        lang.problem(number, "empty text")


def check_headers(lang, code):
    for field in HEADERS:
        if field not in lang.headers:
            lang.problem(0, f"header @{field} is missing")
    if "code" in lang.headers:
        value, line = lang.headers["code"]
        if value != code:
            lang.problem(line, f"@code is '{value}' but the file is {code}.tsv")
    if "value" in lang.headers:
        value, line = lang.headers["value"]
        if not re.fullmatch(r"-?\d+", value):
            lang.problem(line, f"@value '{value}' is not an integer")
    if "line_spacing" in lang.headers:
        value, line = lang.headers["line_spacing"]
        try:
            ok = float(value) > 0
        except ValueError:
            ok = False
        if not ok:
            lang.problem(line, f"@line_spacing '{value}' is not a positive number")
    for field in ("name", "face"):
        if field in lang.headers and not lang.headers[field][0].strip():
            lang.problem(lang.headers[field][1], f"@{field} is empty")


def shown(numbers):
    return " ".join("{" + n + "}" for n in numbers) or "none"


def check_against(lang, ref):
    for key, (text, line) in lang.rows.items():
        if key not in ref.rows:
            lang.problem(line, f"key {key} is not in {os.path.basename(ref.path)}")
            continue
        want = sorted(set(PLACEHOLDER.findall(ref.rows[key][0])), key=int)
        got = sorted(set(PLACEHOLDER.findall(text)), key=int)
        if want != got:
            lang.problem(line, f"placeholders {shown(got)}, but the English text has {shown(want)}")
    for key, (_, line) in ref.rows.items():
        if key not in lang.rows:
            lang.problem(0, f"key {key} is missing ({os.path.basename(ref.path)} line {line})")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("folder", nargs="?",
                    default=os.path.join(here, "..", "game", "localisation", "languages"))
    ap.add_argument("--reference", help="the English file (default: FOLDER/en.tsv)")
    a = ap.parse_args()
    folder = os.path.normpath(a.folder)
    reference = a.reference or os.path.join(folder, "en.tsv")
    if not os.path.isfile(reference):
        print(f"{reference}: the English reference file is missing", file=sys.stderr)
        return 1
    try:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".tsv"))
    except OSError as e:
        print(f"{folder}: cannot be listed: {e.strerror}", file=sys.stderr)
        return 1

    ref = parse(reference)
    check_headers(ref, os.path.basename(reference)[:-len(".tsv")])
    files = [ref]
    for name in names:
        path = os.path.join(folder, name)
        if os.path.abspath(path) == os.path.abspath(reference):
            continue
        lang = parse(path)
        check_headers(lang, name[:-len(".tsv")])
        check_against(lang, ref)
        files.append(lang)

    values = {}
    for lang in files:
        if "value" in lang.headers:
            value, line = lang.headers["value"]
            if value in values:
                lang.problem(line, f"@value {value} is also the value of {values[value]}")
            else:
                values[value] = os.path.basename(lang.path)

    count = 0
    for lang in files:
        for line, message in sorted(lang.problems):
            where = f"{lang.path}:{line}" if line else lang.path
            print(f"{where}: {message}")
            count += 1
    print(f"{len(files)} language files checked, {count} problems", file=sys.stderr)
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main())
