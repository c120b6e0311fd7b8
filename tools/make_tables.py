#!/usr/bin/python3
"""Turns the game's text and word data into C++ tables at build time.

Inputs:
  - every *.tsv of the language folder (game/localisation/languages): one language each, a block of
    @field headers and one "key<TAB>text" row per text key (en.tsv is the reference: every other
    file's placeholders must match its English text);
  - the word list (tools/data/words.tsv): position, folder, picture, answer, script, parts.
Outputs, in the output folder (each replaced whole, never left half written):
  - LanguageTables.cpp: the definitions of game/localisation/LanguageTable.h;
  - WordTable.cpp: the definitions of game/content/WordTable.h.

A row the tables cannot take fails the build with "<file>:<line>: error: <what>" on stderr and exit
status 1, and nothing is written. That a language holds every key of en.tsv and no other is checked
by the game's tests over the generated tables, so a file with a gap still builds.

usage: make_tables.py --languages DIR --words FILE --out DIR
"""
import argparse
import os
import re
import sys

HEADERS = ("code", "value", "name", "face", "line_spacing")
REFERENCE = "en"
PLACEHOLDER = re.compile(r"\{[0-9]+\}")
CODE = re.compile(r"[a-z]{2,3}(-[A-Za-z0-9]+)?")
KEY = re.compile(r"[A-Za-z0-9_./-]+")
SCRIPTS = {"hiragana": "true", "katakana": "false"}


class DataError(Exception):
    def __init__(self, path, line, what):
        super().__init__(f"{path}:{line}: error: {what}" if line else f"{path}: error: {what}")


def unescape(text, path, line):
    """A row's text: "\\n" is a line feed and "\\\\" a backslash; any other backslash is an error."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = text[i + 1] if i + 1 < len(text) else ""
        if e == "n":
            out.append("\n")
        elif e == "\\":
            out.append("\\")
        else:
            raise DataError(path, line, f"unknown escape '\\{e}' (only \\n and \\\\ are escapes)")
        i += 2
    return "".join(out)


def read_lines(path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            data = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise DataError(path, 0, f"cannot read: {e}") from e
    if "\r" in data:
        line = data[:data.index("\r")].count("\n") + 1
        raise DataError(path, line, "a CR character: the data files use LF line ends")
    return data.split("\n")


def read_language(path):
    """{"path", "code", "value", "name", "face", "line_spacing", "rows": [(line, key, text)]}."""
    lang = {"path": path, "rows": []}
    header_lines = {}
    key_lines = {}
    for n, raw in enumerate(read_lines(path), 1):
        if not raw or raw.startswith("#"):
            continue
        if "\t" not in raw:
            raise DataError(path, n, f"no TAB between key and text in {raw[:60]!r}")
        key, text = raw.split("\t", 1)
        if "\t" in text:
            raise DataError(path, n, f"a second TAB in the row of {key!r}: a text holds no TAB")
        if key.startswith("@"):
            field = key[1:]
            if field not in HEADERS:
                raise DataError(path, n, f"unknown header {key!r} (known: "
                                + ", ".join("@" + h for h in HEADERS) + ")")
            if field in header_lines:
                raise DataError(path, n, f"header {key!r} is already on line {header_lines[field]}")
            if key_lines:
                raise DataError(path, n, f"header {key!r} after the first text row")
            header_lines[field] = n
            lang[field] = (n, text)
            continue
        if not KEY.fullmatch(key):
            raise DataError(path, n, f"key {key!r} is not letters, digits and _ . / -")
        if key in key_lines:
            raise DataError(path, n, f"duplicate key {key!r} (first on line {key_lines[key]})")
        key_lines[key] = n
        lang["rows"].append((n, key, unescape(text, path, n)))
    for field in HEADERS:
        if field not in lang:
            raise DataError(path, 0, f"no @{field} header")
    stem = os.path.splitext(os.path.basename(path))[0]
    n, code = lang["code"]
    if not CODE.fullmatch(code) or code != stem:
        raise DataError(path, n, f"@code {code!r} must be the file's name ({stem!r})")
    lang["code"] = code
    n, value = lang["value"]
    if not re.fullmatch(r"-?[0-9]+", value) or not -2**31 <= int(value) < 2**31:
        raise DataError(path, n, f"@value {value!r} is not a 32-bit whole number")
    lang["value"] = int(value)
    n, spacing = lang["line_spacing"]
    try:
        lang["line_spacing"] = float(spacing)
    except ValueError:
        lang["line_spacing"] = 0.0
    if not 0.5 <= lang["line_spacing"] <= 3.0:
        raise DataError(path, n, f"@line_spacing {spacing!r} is not a number from 0.5 to 3")
    for field in ("name", "face"):
        n, text = lang[field]
        if not text:
            raise DataError(path, n, f"@{field} is empty")
        lang[field] = unescape(text, path, n)
    return lang


def check_languages(langs):
    by_code = {lang["code"]: lang for lang in langs}
    if REFERENCE not in by_code:
        raise DataError(os.path.dirname(langs[0]["path"]) if langs else "languages", 0,
                        f"no {REFERENCE}.tsv: English is every language's reference")
    values = {}
    for lang in langs:
        if lang["value"] in values:
            raise DataError(lang["path"], 0, f"@value {lang['value']} is also "
                            f"{os.path.basename(values[lang['value']])}'s")
        values[lang["value"]] = lang["path"]
    english = {key: text for _, key, text in by_code[REFERENCE]["rows"]}
    for lang in langs:
        for n, key, text in lang["rows"]:
            if key not in english:
                continue  # an extra key: the tests over the tables name it
            want = sorted(PLACEHOLDER.findall(english[key]))
            have = sorted(PLACEHOLDER.findall(text))
            if want != have:
                raise DataError(lang["path"], n, f"{key!r} has the placeholders "
                                f"{' '.join(have) or 'none'}, English has {' '.join(want) or 'none'}")


def read_words(path):
    """[(folder, picture, answer, is_hiragana, [part starts])] in play order."""
    words = []
    seen = {}
    for n, raw in enumerate(read_lines(path), 1):
        if not raw or raw.startswith("#"):
            continue
        cells = raw.split("\t")
        if len(cells) != 6:
            raise DataError(path, n, f"{len(cells)} columns, expected 6 (position, folder, "
                            "picture, answer, script, parts)")
        position, folder, picture, answer, script, parts = cells
        if position != str(len(words)):
            raise DataError(path, n, f"position {position!r}, expected {len(words)}: the rows "
                            "are the play order")
        if not re.fullmatch(r"[A-Za-z0-9_-]+", folder) or \
                not re.fullmatch(r"[A-Za-z0-9_-]+", picture):
            raise DataError(path, n, f"{folder}/{picture} is not a folder and picture name")
        if (folder, picture) in seen:
            raise DataError(path, n, f"{folder}/{picture} is also the word on line "
                            f"{seen[(folder, picture)]}")
        seen[(folder, picture)] = n
        if not answer or any(not 0x3041 <= ord(c) <= 0x30FF for c in answer):
            raise DataError(path, n, f"answer {answer!r} is not kana")
        if script not in SCRIPTS:
            raise DataError(path, n, f"script {script!r} is neither hiragana nor katakana")
        starts = []
        if parts != "-":
            for p in parts.split(","):
                if not re.fullmatch(r"[0-9]+", p) or not 1 <= int(p) < len(answer):
                    raise DataError(path, n, f"part start {p!r} is no letter after the first of "
                                    f"{answer!r}")
                starts.append(int(p))
        words.append((folder, picture, answer, script == "hiragana", starts))
    if not words:
        raise DataError(path, 0, "no words")
    return words


def check_meanings(langs, words):
    """English holds one word.<folder>/<picture> row for each word and no other."""
    english = next(lang for lang in langs if lang["code"] == REFERENCE)
    wanted = {f"word.{w[0]}/{w[1]}" for w in words}
    have = set()
    for n, key, _ in english["rows"]:
        if key.startswith("word."):
            if key not in wanted:
                raise DataError(english["path"], n, f"{key!r} names no word of the word list")
            have.add(key)
    missing = sorted(wanted - have)
    if missing:
        raise DataError(english["path"], 0, f"no meaning for {len(missing)} words: "
                        + ", ".join(missing[:5]) + (" ..." if len(missing) > 5 else ""))


def cpp_string(text):
    """A narrow C++ literal of `text` (UTF-8 source): quotes, backslashes and controls escaped."""
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\{ord(c):03o}")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


GENERATED = "// Generated by tools/make_tables.py from {sources}: edit those, not this file.\n"


def language_tables(langs):
    langs = sorted(langs, key=lambda lang: lang["value"])
    out = [GENERATED.format(sources="game/localisation/languages/*.tsv"),
           '#include "game/localisation/LanguageTable.h"\n', "namespace {\n"]
    for k, lang in enumerate(langs):
        out.append(f"// {os.path.basename(lang['path'])}")
        out.append(f"constexpr TextRow ROWS_{k}[] = {{")
        for _, key, text in lang["rows"]:
            out.append(f"    {{{cpp_string(key)}, {cpp_string(text)}}},")
        if not lang["rows"]:
            out.append('    {"", ""},')  # C++ has no empty arrays; the count below excludes it
        out.append("};\n")
    out.append("constexpr LanguageTable LANGUAGES[] = {")
    for k, lang in enumerate(langs):
        count = len(lang["rows"])
        out.append(f"    {{{cpp_string(lang['code'])}, {lang['value']}, {cpp_string(lang['name'])}, "
                   f"{cpp_string(lang['face'])}, {lang['line_spacing']!r}f, "
                   f"std::span<const TextRow>(ROWS_{k}, {count})}},")
    out.append("};\n}  // namespace\n")
    out.append("std::span<const LanguageTable> LanguageTables() { return LANGUAGES; }")
    return "\n".join(out) + "\n"


def word_table(words):
    out = [GENERATED.format(sources="tools/data/words.tsv"),
           '#include "game/content/WordTable.h"\n', "namespace {\n",
           "constexpr WordRow ROWS[] = {"]
    for k, (folder, picture, answer, hiragana, starts) in enumerate(words):
        mask = sum(1 << s for s in starts if s < 32)
        out.append(f"    {{{cpp_string(folder)}, {cpp_string(picture)}, u{cpp_string(answer)}, "
                   f"{'true' if hiragana else 'false'}, {mask}u}},  // {k}")
    out.append("};\n}  // namespace\n")
    out.append("std::span<const WordRow> WordRows() { return ROWS; }")
    return "\n".join(out) + "\n"


def write_atomic(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--languages", required=True)
    parser.add_argument("--words", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv[1:])
    try:
        try:
            names = sorted(n for n in os.listdir(args.languages) if n.endswith(".tsv"))
        except OSError as e:
            raise DataError(args.languages, 0, f"cannot list the language files: {e}") from e
        langs = [read_language(os.path.join(args.languages, n)) for n in names]
        check_languages(langs)
        words = read_words(args.words)
        check_meanings(langs, words)
    except DataError as e:
        print(f"make_tables: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    write_atomic(os.path.join(args.out, "LanguageTables.cpp"), language_tables(langs))
    write_atomic(os.path.join(args.out, "WordTable.cpp"), word_table(words))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
