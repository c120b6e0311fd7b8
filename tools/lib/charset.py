"""The one rule for the characters a font subset keeps, desktop and browser alike: every text the
game can show, and what shaping those texts needs beyond their own code points.

The texts are read from the sources at build time, so a text added to a table or a word whose kana
changes is picked up with no list kept by hand:
  - every text of the language data files (game/localisation/languages/<code>.tsv), each file
    with the label font chain its @face header names: a chain keeps, and is checked against, the
    texts of the languages drawn with it (texts_by_face);
  - every string and character literal of the game's code (game/**/*.cpp, *.h): the kana tables,
    and the romaji table's output (its macron vowels and the apostrophe of n');
  - the word list's answers (tools/data/words.tsv);
  - the credits page (CREDITS.md at the root: the text the asset build also writes as
    CREDITS.txt, which the credits panel shows);
  - printable ASCII (numbers, and the player's own typing).
A player's name is a text the game shows too (the settings row, the leaderboard), typed in any of
the interface's scripts, so the letters of those scripts are kept whole: Latin-1, the kana blocks
and the Thai block (TYPED_LETTERS).

Shaping adds, for every character of a text: its canonical decomposition (a face without the
composed form is drawn from the parts) and the pair a shaper always splits it into (Thai SARA AM is
drawn as NIKHAHIT + SARA AA). The subsets also keep the faces' GSUB/GPOS closure (SUBSET_LAYOUT),
so the face's own shaping of those characters still works.

usage: charset.py            the set, one "U+XXXX" a line, then "# Fonts/NikumaruHans" and the
                             Simplified Chinese face's set (the asset build's stamp hashes it)
       charset.py --texts    every text the checks walk (the game's, the languages', and the
                             typed letters) as JSON lines {"face": chain, "where": "file:line",
                             "text": ...}
"""
import json
import os
import sys
import unicodedata

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = os.path.join(REPO, "game")
CREDITS = os.path.join(REPO, "CREDITS.md")
LANGUAGES = "localisation/languages"  # under the game folder

# The label font chain of the game's own texts (the C++ literals, the credits) and of every
# language whose data file names it.
DEFAULT_FACE = "Fonts/Nikumaru"
# The chain of Simplified Chinese texts: a Simplified Chinese face first, drawing the ideographs
# and CJK punctuation of the texts of the languages that name it (hans_keep), then the faces of
# the default chain for everything else (Latin, kana, Thai, names).
HANS_FACE = "Fonts/NikumaruHans"

# Full-width and CJK punctuation the Simplified Chinese face keeps whatever the texts hold, so a
# translation's punctuation never falls to the kana face's Japanese forms.
FULL_WIDTH_PUNCTUATION = (set(range(0x3000, 0x3020)) | set(range(0xFF01, 0xFF10))
                          | set(range(0xFF1A, 0xFF21)) | set(range(0xFF3B, 0xFF41))
                          | set(range(0xFF5B, 0xFF66))
                          | {0x00B7, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026})

PRINTABLE_ASCII = "".join(chr(c) for c in range(0x20, 0x7F))

# The letters of the interface's scripts a player's name may be typed in, which no source spells,
# and the punctuation a name shows as itself (game/screens/BoardNames.cpp keeps the same: dashes,
# curly quotes, bullet, ellipsis, euro, CJK and full-width punctuation); TYPED_TEXT is them as one
# text for the checks.
TYPED_LETTERS = (set(range(0xA0, 0x100)) | set(range(0x3041, 0x3097)) | set(range(0x3099, 0x30A0))
                 | set(range(0x30A1, 0x3100)) | set(range(0x0E01, 0x0E3B))
                 | set(range(0x0E3F, 0x0E5C))
                 | {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC,
                    0x3001, 0x3002, 0x300C, 0x300D, 0x301C, 0xFF01, 0xFF1F, 0xFF5E})
TYPED_TEXT = ("letters a name may be typed in", "".join(map(chr, sorted(TYPED_LETTERS))))

# Characters a shaper always splits, whatever the face holds: HarfBuzz's Thai and Lao shapers
# decompose SARA AM into NIKHAHIT + SARA AA and reorder the NIKHAHIT onto the consonant.
SPLIT_BY_SHAPING = {
    0x0E33: (0x0E4D, 0x0E32),
    0x0EB3: (0x0ECD, 0x0EB2),
}

# pyftsubset's layout options both subsets take: every feature and the closure of the glyphs its
# substitutions reach, so ligatures, mark placement and alternates survive the subset.
SUBSET_LAYOUT = ["--layout-features=*"]


class SourceError(Exception):
    """A source the rule reads cannot be read or holds a literal it cannot decode."""


def _decode_escapes(body, kind, where):
    """The text of a literal's body (between its quotes), or None when its escapes spell bytes or
    code units that are no text (binary data, a lone surrogate). `kind` is "narrow" (bytes,
    UTF-8), "utf16" or "utf32" (code units)."""
    units = []  # narrow: bytes; otherwise code units or code points
    i = 0
    simple = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "'": 39,
              '"': 34, "?": 63}

    def put_code_point(cp):
        if kind == "narrow":
            units.extend(chr(cp).encode("utf-8", "surrogatepass"))
        elif kind == "utf16":
            raw = chr(cp).encode("utf-16-be", "surrogatepass")
            units.extend(int.from_bytes(raw[k:k + 2], "big") for k in range(0, len(raw), 2))
        else:
            units.append(cp)

    while i < len(body):
        c = body[i]
        if c != "\\":
            put_code_point(ord(c))
            i += 1
            continue
        if i + 1 >= len(body):
            raise SourceError(f"{where}: a literal ends in a lone backslash")
        e = body[i + 1]
        if e == "\n":  # a spliced line: not part of the text
            i += 2
        elif e in simple:
            units.append(simple[e])
            i += 2
        elif e in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            units.append(int(body[i + 1:j], 8))
            i = j
        elif e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            if j == i + 2:
                raise SourceError(f"{where}: \\x without hex digits")
            units.append(int(body[i + 2:j], 16))
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            digits = body[i + 2:i + 2 + n]
            if len(digits) != n or any(d not in "0123456789abcdefABCDEF" for d in digits):
                raise SourceError(f"{where}: \\{e} needs {n} hex digits")
            put_code_point(int(digits, 16))
            i += 2 + n
        else:
            raise SourceError(f"{where}: unknown escape \\{e}")
    try:
        if kind == "narrow":
            return bytes(units).decode("utf-8")
        if kind == "utf16":
            raw = b"".join(u.to_bytes(2, "big") for u in units)
            return raw.decode("utf-16-be")
        return "".join(chr(u) for u in units)
    except (UnicodeError, ValueError, OverflowError):
        return None


_PREFIXES = {"": "narrow", "u8": "narrow", "L": "utf32", "u": "utf16", "U": "utf32"}


def literals(source, name):
    """[(line, text)] of every string and character literal of C++ `source`, in order; adjacent
    string literals are one text ("a" "b" is "ab"), as the compiler joins them. Comments,
    #include names and literals whose escapes spell no text (binary bytes) are not texts."""
    out = []
    i, line, n = 0, 1, len(source)
    joinable = False  # the last token was a string literal: the next one joins it
    at_line_start = True
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and source.startswith("\n", i + 1):  # a spliced line
            line += 1
            i += 2
            continue
        if source.startswith("//", i):
            while i < n and source[i] != "\n":
                i += 1
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            if end < 0:
                raise SourceError(f"{name}:{line}: a comment is not closed")
            line += source.count("\n", i, end)
            i = end + 2
            continue
        if c == "#" and at_line_start:
            # A directive: an #include's "name" is a file name, not a text; other directives are
            # read on as code (a #define's literal may well be shown).
            j = i + 1
            while j < n and source[j] in " \t":
                j += 1
            if source.startswith("include", j):
                while i < n and source[i] != "\n":
                    i += 1
                continue
        at_line_start = False
        # An identifier or a number, which may be a literal's prefix.
        if c.isalnum() or c == "_":
            j = i
            while j < n and (source[j].isalnum() or source[j] == "_" or
                             (source[j] == "'" and source[i].isdigit() and j + 1 < n and
                              source[j + 1].isalnum())):
                j += 1
            word = source[i:j]
            raw = word.endswith("R") and word[:-1] in _PREFIXES
            if j < n and source[j] == '"' and (word in _PREFIXES or raw):
                i = _string(source, j, word, raw, name, line, out, joinable)
                line += source.count("\n", j, i)
                joinable = True
                continue
            if j < n and source[j] == "'" and word in _PREFIXES and not source[i].isdigit():
                i = _char(source, j, _PREFIXES[word], name, line, out)
                joinable = False
                continue
            i = j
            joinable = False
            continue
        if c == '"':
            start = i
            i = _string(source, i, "", False, name, line, out, joinable)
            line += source.count("\n", start, i)
            joinable = True
            continue
        if c == "'":
            i = _char(source, i, "narrow", name, line, out)
            joinable = False
            continue
        joinable = False
        i += 1
    return [(at, text) for at, text in out if text is not None]


def _string(source, quote, prefix, raw, name, line, out, joinable):
    """Reads the string literal whose opening quote is at `quote` (its prefix before it) into
    `out`; returns the index after it."""
    where = f"{name}:{line}"
    if raw:
        paren = source.find("(", quote + 1)
        if paren < 0:
            raise SourceError(f"{where}: a raw string has no opening parenthesis")
        delim = source[quote + 1:paren]
        end = source.find(")" + delim + '"', paren + 1)
        if end < 0:
            raise SourceError(f"{where}: a raw string is not closed")
        text = source[paren + 1:end]
        after = end + len(delim) + 2
    else:
        j = _closing_quote(source, quote, '"', where, "string")
        text = _decode_escapes(source[quote + 1:j], _PREFIXES[prefix], where)
        after = j + 1
    if joinable and out:
        joined = None if out[-1][1] is None or text is None else out[-1][1] + text
        out[-1] = (out[-1][0], joined)
    else:
        out.append((line, text))
    return after


def _closing_quote(source, quote, mark, where, what):
    """Where the literal opened at `quote` by `mark` closes: escapes skipped, one line at most."""
    j = quote + 1
    while j < len(source) and source[j] != mark:
        if source[j] == "\n":
            raise SourceError(f"{where}: a {what} literal runs past its line")
        j += 2 if source[j] == "\\" else 1
    if j >= len(source):
        raise SourceError(f"{where}: a {what} literal is not closed")
    return j


def _char(source, quote, kind, name, line, out):
    j = _closing_quote(source, quote, "'", f"{name}:{line}", "character")
    out.append((line, _decode_escapes(source[quote + 1:j], kind, f"{name}:{line}")))
    return j + 1


def _read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise SourceError(f"cannot read {path}: {e}") from e


class Language:
    """One language data file: its code, stored value, face (the label chain's resource path) and
    texts [(where, text)], `where` being "path:line"."""

    def __init__(self, code, value, face, texts):
        self.code, self.value, self.face, self.texts = code, value, face, texts


def _unescape(text, where):
    out, i = [], 0
    while i < len(text):
        if text[i] != "\\":
            out.append(text[i])
            i += 1
            continue
        e = text[i + 1:i + 2]
        if e not in ("n", "\\"):
            raise SourceError(f"{where}: unknown escape '\\{e}' (only \\n and \\\\ are escapes)")
        out.append("\n" if e == "n" else "\\")
        i += 2
    return "".join(out)


def language_files(game_dir=GAME):
    """[Language] of every <code>.tsv in the game's language folder, by file name; none when the
    folder does not exist. A file without its @code, @value or @face header, or with a row that
    is no "key<TAB>text", is a SourceError."""
    folder = os.path.join(game_dir, LANGUAGES)
    if not os.path.isdir(folder):
        return []
    out = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".tsv")):
        path = os.path.join(folder, name)
        rel = os.path.relpath(path, REPO)
        heads, texts = {}, []
        for k, row in enumerate(_read(path).split("\n"), 1):
            if not row or row.startswith("#"):
                continue
            key, tab, text = row.partition("\t")
            if not tab:
                raise SourceError(f"{rel}:{k}: no TAB between key and text")
            if key.startswith("@"):
                heads[key[1:]] = text
                if key == "@name":  # the language list shows it in the language's own chain
                    texts.append((f"{rel}:{k}", text))
            else:
                texts.append((f"{rel}:{k}", _unescape(text, f"{rel}:{k}")))
        for field in ("code", "value", "face"):
            if not heads.get(field):
                raise SourceError(f"{rel}: no @{field} header")
        try:
            value = int(heads["value"])
        except ValueError:
            raise SourceError(f"{rel}: @value {heads['value']!r} is not a whole number") from None
        out.append(Language(heads["code"], value, heads["face"], texts))
    return out


def texts_by_face(game_dir=GAME, credits=CREDITS):
    """{face: [(where, text)]}: what each label font chain must draw. The default chain draws the
    game's own texts (game_texts) and those of the languages that name it; a chain another
    language names draws that language's texts besides all of those (a label of that language
    shows the game's own texts too: numbers, kana, names)."""
    own = game_texts(game_dir, credits)
    languages = language_files(game_dir)
    out = {DEFAULT_FACE: list(own)}
    for lang in languages:
        if lang.face == DEFAULT_FACE:
            out[DEFAULT_FACE] += lang.texts
    for lang in languages:
        if lang.face != DEFAULT_FACE:
            out.setdefault(lang.face, list(out[DEFAULT_FACE]))
            out[lang.face] += lang.texts
    return out


def game_texts(game_dir=GAME, credits=CREDITS, words=None):
    """[(where, text)]: every literal of the game's code, the word list's answers, each line of
    the credits, and printable ASCII; `where` is "path:line" relative to the repository. The
    language data files' texts are texts_by_face's."""
    texts = []
    files = []
    for base, dirs, names in os.walk(game_dir):
        dirs.sort()
        files += [os.path.join(base, n) for n in sorted(names) if n.endswith((".cpp", ".h"))]
    if not files:
        raise SourceError(f"no C++ sources under {game_dir}")
    for path in files:
        rel = os.path.relpath(path, REPO)
        texts += [(f"{rel}:{line}", text) for line, text in literals(_read(path), rel)]
    # The word list beside the game folder (tools/data/words.tsv of the same tree).
    if words is None:
        words = os.path.join(os.path.dirname(os.path.abspath(game_dir)), "tools", "data",
                             "words.tsv")
    if os.path.isfile(words):
        rel = os.path.relpath(words, REPO)
        for k, row in enumerate(_read(words).split("\n"), 1):
            cells = row.split("\t")
            if row and not row.startswith("#") and len(cells) > 3:
                texts.append((f"{rel}:{k}", cells[3]))
    if credits:
        rel = os.path.relpath(credits, REPO)
        texts += [(f"{rel}:{k}", text) for k, text in enumerate(_read(credits).splitlines(), 1)
                  if text.strip()]
    texts.append(("printable ASCII", PRINTABLE_ASCII))
    return texts


def _canonical_parts(cp):
    """The full canonical decomposition of `cp` (empty when it has none)."""
    d = unicodedata.decomposition(chr(cp))
    if not d or d.startswith("<"):
        return []
    parts = []
    for p in d.split():
        q = int(p, 16)
        parts += _canonical_parts(q) or [q]
    return parts


def shaping_additions(cp):
    """What shaping may draw `cp` with besides itself: its canonical decomposition and the pair a
    shaper always splits it into."""
    out = set(_canonical_parts(cp))
    out.update(SPLIT_BY_SHAPING.get(cp, ()))
    return out


def characters(texts):
    """The code points the subsets keep for `texts` ([(where, text)]): every character of every
    text and its shaping additions, controls aside."""
    out = set()
    for _, text in texts:
        for c in text:
            if unicodedata.category(c) == "Cc":
                continue
            out.add(ord(c))
            out |= shaping_additions(ord(c))
    return out


def keep(texts):
    """The rule: the code points every subset keeps (where its face has them) for `texts`. The typed
    letters are kept without their decompositions: those of all of Latin-1 would pull every
    accented glyph of the rounded face in through its composition features, for names typed
    decomposed."""
    return characters(texts) | TYPED_LETTERS


def is_han(cp):
    """An ideograph (CJK Unified Ideographs and their extensions, compatibility ideographs)."""
    return (0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF
            or 0x20000 <= cp <= 0x3134F)


def _hans_script(cp):
    """What the Simplified Chinese face draws of a text: ideographs, and CJK, full-width and
    general punctuation; Latin, kana and Thai are the later faces'."""
    return (is_han(cp) or cp in FULL_WIDTH_PUNCTUATION or 0x2010 <= cp <= 0x206F
            or 0x3000 <= cp <= 0x303F or 0xFE30 <= cp <= 0xFE4F or 0xFF00 <= cp <= 0xFFEF)


def hans_keep(texts):
    """The code points the Simplified Chinese face keeps for `texts`: their characters of its
    scripts (_hans_script), and the full-width punctuation."""
    return {c for c in characters(texts) if _hans_script(c)} | FULL_WIDTH_PUNCTUATION


def first_face_problems(texts, faces):
    """One line per text naming each ideograph that the first face of `faces` (a chain's, as in
    chain_problems) lacks: a later face of the chain would draw it with another script's forms
    (a kana face's Japanese ones for a Simplified Chinese text)."""
    name, cmap = faces[0]
    problems = []
    for where, text in texts:
        lacks = [_name(ord(c)) for c in dict.fromkeys(text) if is_han(ord(c)) and ord(c) not in cmap]
        if lacks:
            shown = text if len(text) <= 80 else text[:77] + "..."
            problems.append(f"{where}: {shown!r}: " + ", ".join(lacks) + f" not in {name}")
    return problems


def _name(cp):
    return f"U+{cp:04X} {chr(cp)!r}"


def chain_problems(texts, faces):
    """What keeps the font chain `faces` ([(name, code points its cmap maps)], in fallback order)
    from drawing `texts` with its own faces: one line per text naming each character (or a
    character its shaping needs) that the face the chain gives it lacks. A character goes to the
    first face that has it, a mark to the face of the character it sits on, as both renderers
    choose; an empty list when every text is drawn whole."""
    problems = []
    for where, text in texts:
        face = None
        lacks = []
        for c in text:
            cp = ord(c)
            if unicodedata.category(c) == "Cc":
                face = None
                continue
            if face is None or not unicodedata.category(c).startswith("M"):
                face = next((k for k, (_, cmap) in enumerate(faces) if cp in cmap), None)
            if face is None:
                lacks.append(f"{_name(cp)} is in no face")
                continue
            name, cmap = faces[face]
            if cp not in cmap:
                lacks.append(f"{_name(cp)} is not in {name}")
            for part in SPLIT_BY_SHAPING.get(cp, ()):
                if part not in cmap:
                    lacks.append(f"{_name(part)} (shaping of {_name(cp)}) is not in {name}")
        if lacks:
            shown = text if len(text) <= 80 else text[:77] + "..."
            problems.append(f"{where}: {shown!r}: " + "; ".join(dict.fromkeys(lacks)))
    return problems


def build_problems(by_face, faces, hans):
    """What the font build and the page build refuse: for each chain of `faces` ({chain: faces as
    chain_problems takes them}), the lines of chain_problems over the texts `by_face` gives it
    (texts_by_face) and the typed letters, each prefixed with the chain; and the
    first_face_problems of the Simplified Chinese texts `hans` (hans_texts) on their chain. A
    chain some language names but `faces` lacks is a problem too."""
    problems = []
    for face, texts in sorted(by_face.items()):
        if face not in faces:
            problems.append(f"{face}: named by a language file, but there is no such font chain")
            continue
        lines = chain_problems(texts + [TYPED_TEXT], faces[face])
        if face == HANS_FACE:
            lines += first_face_problems(hans, faces[face])
        problems += [f"{face}: {line}" for line in lines]
    return problems


def unicodes_arg(codepoints):
    """pyftsubset's --unicodes= value for a set of code points."""
    return "--unicodes=" + ",".join(f"U+{c:04X}" for c in sorted(codepoints))


def hans_texts(game_dir=GAME):
    """[(where, text)] of the languages drawn with the Simplified Chinese chain."""
    return [t for lang in language_files(game_dir) if lang.face == HANS_FACE for t in lang.texts]


def main(argv):
    try:
        by_face = texts_by_face()
        texts = by_face[DEFAULT_FACE]
        hans = hans_texts()
    except SourceError as e:
        print(f"charset: error: {e}", file=sys.stderr)
        return 1
    if argv[1:] == ["--texts"]:
        for face, shown in sorted(by_face.items()):
            for where, text in shown + [TYPED_TEXT]:
                print(json.dumps({"face": face, "where": where, "text": text}, ensure_ascii=False))
    elif not argv[1:]:
        print("\n".join(f"U+{c:04X}" for c in sorted(keep(texts))))
        print(f"# {HANS_FACE}")
        print("\n".join(f"U+{c:04X}" for c in sorted(hans_keep(hans))))
    else:
        print(__doc__.split("usage: ")[1].rstrip(), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
