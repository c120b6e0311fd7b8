#!/usr/bin/python3
"""The font subsets' character rule (tools/lib/charset.py): the C++ literal reader the texts come
from, what shaping adds to a text, and the chain check that names what a face lacks."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "lib"))
import charset  # noqa: E402


class Literals(unittest.TestCase):
    def test_reads_each_literal_form_as_the_compiler_does(self):
        cases = [
            # (C++ source, [(line, text)])
            (r'auto a = "a\n\"b\x41\101\u0e33\\";', [(1, 'a\n"bAAำ\\')]),
            ('auto k = u"か\\u3099"; auto e = U"\\U0001F600"; auto m = u8"ā";',
             [(1, "か\u3099"), (1, "\U0001F600"), (1, "ā")]),
            # Adjacent literals are one text, across lines and comments.
            ('f("ab" // one\n  "cd" /* two */ "ef");', [(1, "abcdef")]),
            # Comments and #include names are not texts; a #define's literal is.
            ('#include "engine/Log.h"\n// "no"\n/* "no\n no" */ #define T "yes"', [(4, "yes")]),
            # A raw string keeps quotes, backslashes and line breaks; lines after it count on.
            ('R"x(a"b\\n\nc)x";\n"next"', [(1, 'a"b\\n\nc'), (3, "next")]),
            # A line spliced inside a literal joins it; the line count goes on.
            ('"ab\\\ncd";\n"e"', [(1, "abcd"), (3, "e")]),
            # Character literals, quotes inside the other kind, digit separators.
            ("int n = 1'000'000; char16_t c = u'っ'; f('\"', \"'\", '\\'');",
             [(1, "っ"), (1, '"'), (1, "'"), (1, "'")]),
            # Bytes that are no UTF-8 are data, not a text.
            ('f("\\xE3\\x80\\x80", "\\xFF", "\\xE3" "ok", \'\\x80\');', [(1, "\u3000")]),
            # An identifier that merely ends in a prefix letter is no prefix.
            ('menu"a"; LR"(b)"; u8R"-(c)-"', [(1, "a"), (1, "b"), (1, "c")]),
        ]
        for source, want in cases:
            with self.subTest(source=source):
                self.assertEqual(charset.literals(source, "t.cpp"), want)

    def test_a_broken_literal_names_its_file_and_line(self):
        for source in ('\n"open', '\n"bad \\q"', '\n"no\nend"', "\n/* open", '\nR"x(open)"'):
            with self.subTest(source=source):
                with self.assertRaisesRegex(charset.SourceError, r"^t\.cpp:2: "):
                    charset.literals(source, "t.cpp")

    def test_game_texts_reads_every_source_and_the_credits(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "game", "new"))
            with open(os.path.join(tmp, "game", "new", "Table.h"), "w", encoding="utf-8") as f:
                f.write('// "not shown"\nconst char* T = "ตำ";\n')
            with open(os.path.join(tmp, "CREDITS.md"), "w", encoding="utf-8") as f:
                f.write("# Credits\n\nAuthors: Zoë (© 2016)\n")
            languages = os.path.join(tmp, "game", "localisation", "languages")
            os.makedirs(languages)
            with open(os.path.join(languages, "zh.tsv"), "w", encoding="utf-8") as f:
                f.write("# 简体中文\n@name\t简体中文\nkey_next\t下一个\\n词\n")
            texts = dict((t, w) for w, t in charset.game_texts(os.path.join(tmp, "game"),
                                                               os.path.join(tmp, "CREDITS.md")))
        self.assertTrue(texts["ตำ"].endswith("Table.h:2"))
        # A language file's texts, its line breaks read as such, and its header values.
        self.assertTrue(texts["下一个\n词"].endswith("zh.tsv:3"))
        self.assertIn("简体中文", texts)
        self.assertNotIn("# 简体中文", texts)
        self.assertTrue(texts["Authors: Zoë (© 2016)"].endswith("CREDITS.md:3"))
        self.assertNotIn("not shown", texts)
        self.assertIn(charset.PRINTABLE_ASCII, texts)


class Rule(unittest.TestCase):
    def test_shaping_additions_join_the_set(self):
        kept = charset.characters([("t", "คำ\nが")])
        self.assertEqual(kept, {0x0E04, 0x0E33, 0x0E4D, 0x0E32, 0x304C, 0x304B, 0x3099})
        self.assertTrue(charset.TYPED_LETTERS <= charset.keep([]))


THAI_FACE = ("thai", {0x20, 0x0E04, 0x0E33, 0x0E32, 0x0E49})
LATIN_FACE = ("latin", set(range(0x20, 0x7F)))


class ChainProblems(unittest.TestCase):
    def test_names_what_the_assigned_face_lacks(self):
        cases = [
            # (text, faces, problem after "where: 'text': ", or None)
            ("ok คำ", [LATIN_FACE, ("thai", THAI_FACE[1] | {0x0E4D})], None),
            ("คำ", [LATIN_FACE, THAI_FACE],
             "U+0E4D 'ํ' (shaping of U+0E33 'ำ') is not in thai"),
            # A mark is drawn by its base's face: here the Thai tone mark on a Latin letter.
            ("a\u0e49", [LATIN_FACE, THAI_FACE], "U+0E49 '้' is not in latin"),
            ("a€", [LATIN_FACE, THAI_FACE], "U+20AC '€' is in no face"),
            # Line breaks are not drawn; the face of the line before does not reach past them.
            ("a\n\u0e49", [LATIN_FACE, THAI_FACE], None),
        ]
        for text, faces, problem in cases:
            with self.subTest(text=text):
                got = charset.chain_problems([("x.cpp:1", text)], faces)
                self.assertEqual(got, [] if problem is None else
                                 [f"x.cpp:1: {text!r}: {problem}"])


if __name__ == "__main__":
    unittest.main()
