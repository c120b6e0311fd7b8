#!/usr/bin/python3
"""The font subsets' character rule (tools/lib/charset.py): the C++ literal reader and the language
data files the texts come from, what shaping adds to a text, and the chain checks that name what a
face lacks."""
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

    def test_game_texts_reads_every_source_the_answers_and_the_credits(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "game", "new"))
            with open(os.path.join(tmp, "game", "new", "Table.h"), "w", encoding="utf-8") as f:
                f.write('// "not shown"\nconst char* T = "ตำ";\n')
            with open(os.path.join(tmp, "CREDITS.md"), "w", encoding="utf-8") as f:
                f.write("# Credits\n\nAuthors: Zoë (© 2016)\n")
            os.makedirs(os.path.join(tmp, "tools", "data"))
            with open(os.path.join(tmp, "tools", "data", "words.tsv"), "w", encoding="utf-8") as f:
                f.write("# position, folder, picture, answer, script, parts\n"
                        "0\tAnimals\telephant\tぞう\thiragana\t-\n")
            languages = os.path.join(tmp, "game", "localisation", "languages")
            os.makedirs(languages)
            with open(os.path.join(languages, "zh.tsv"), "w", encoding="utf-8") as f:
                f.write("# 简体中文\n@code\tzh\n@value\t2\n@name\t简体中文\n"
                        "@face\tFonts/NikumaruHans\nkey_next\t下一个\\n词\n")
            texts = dict((t, w) for w, t in charset.game_texts(os.path.join(tmp, "game"),
                                                               os.path.join(tmp, "CREDITS.md")))
            language = charset.language_files(os.path.join(tmp, "game"))[0]
        self.assertTrue(texts["ตำ"].endswith("Table.h:2"))
        self.assertTrue(texts["ぞう"].endswith("words.tsv:2"))
        self.assertTrue(texts["Authors: Zoë (© 2016)"].endswith("CREDITS.md:3"))
        self.assertNotIn("not shown", texts)
        self.assertIn(charset.PRINTABLE_ASCII, texts)
        # A language file's texts (its line breaks read as such) and its own name are the texts
        # of the chain it names, not of the default one.
        own = dict((t, w) for w, t in language.texts)
        self.assertTrue(own["下一个\n词"].endswith("zh.tsv:6"))
        self.assertTrue(own["简体中文"].endswith("zh.tsv:4"))
        self.assertNotIn("# 简体中文", own)
        self.assertNotIn("简体中文", texts)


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


def write_language(game, code, face, rows, heads=None):
    folder = os.path.join(game, "localisation", "languages")
    os.makedirs(folder, exist_ok=True)
    head = heads if heads is not None else f"@code\t{code}\n@value\t0\n@face\t{face}\n"
    with open(os.path.join(folder, code + ".tsv"), "w", encoding="utf-8") as f:
        f.write("# comment\n" + head + "\n" + "".join(f"{k}\t{t}\n" for k, t in rows))


class LanguageFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.game = os.path.join(self.tmp.name, "game")
        os.makedirs(self.game)
        with open(os.path.join(self.game, "Code.cpp"), "w", encoding="utf-8") as f:
            f.write('auto k = "ねこ";\n')

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_chain_gets_the_texts_of_the_languages_that_name_it(self):
        write_language(self.game, "en", "Fonts/Nikumaru", [("txt_a", "Two\\nlines \\\\ ok")])
        write_language(self.game, "zh", "Fonts/NikumaruHans", [("txt_a", "两行"), ("word.A/b", "大象")])
        by_face = charset.texts_by_face(self.game, None)
        default = dict((t, w) for w, t in by_face["Fonts/Nikumaru"])
        hans = dict((t, w) for w, t in by_face["Fonts/NikumaruHans"])
        # Escapes decoded; where is the file and its line.
        self.assertTrue(default["Two\nlines \\ ok"].endswith("languages/en.tsv:6"))
        self.assertIn("ねこ", default)
        self.assertNotIn("两行", default)
        # The Chinese chain draws the game's own texts and English's as well as its own.
        self.assertTrue({"ねこ", "Two\nlines \\ ok", "两行", "大象"} <= set(hans))
        self.assertEqual([t for _, t in charset.hans_texts(self.game)], ["两行", "大象"])
        keep = charset.hans_keep(charset.hans_texts(self.game))
        self.assertTrue({ord("两"), ord("象"), 0xFF0C, 0x3002} <= keep)
        self.assertNotIn(ord("a"), charset.hans_keep([("t", "a两")]))

    def test_a_broken_file_names_itself(self):
        cases = [
            ("@code\ten\n@value\t0\n", [], r"en\.tsv: no @face header"),
            (None, [("txt_a", "bad \\t escape")], r"en\.tsv:6: unknown escape"),
            ("@code\ten\n@value\tzero\n@face\tFonts/Nikumaru\n", [], r"@value 'zero'"),
        ]
        for heads, rows, error in cases:
            with self.subTest(error=error):
                write_language(self.game, "en", "Fonts/Nikumaru", rows, heads)
                with self.assertRaisesRegex(charset.SourceError, error):
                    charset.language_files(self.game)

    def test_the_build_refuses_a_text_no_face_of_its_chain_covers(self):
        # The checks make_font.py and build_page.py fail on, over a language file whose text has a
        # character (U+2603) no face of its chain has, and an ideograph the Chinese face lacks.
        write_language(self.game, "zh", "Fonts/NikumaruHans", [("txt_a", "大象\u2603"), ("txt_b", "猫")])
        latin_kana = ("rounded", set(range(0x20, 0x7F)) | {ord("ね"), ord("こ"), ord("猫")})
        hans = ("sc", {ord("大"), ord("象")})
        by_face = charset.texts_by_face(self.game, None)
        faces = {"Fonts/Nikumaru": [latin_kana], "Fonts/NikumaruHans": [hans, latin_kana]}
        problems = [p for p in charset.build_problems(by_face, faces, charset.hans_texts(self.game))
                    if charset.TYPED_TEXT[0] not in p]  # the fake faces hold no Thai or Latin-1
        where = "game/localisation/languages/zh.tsv"
        self.assertEqual(len(problems), 2, problems)
        self.assertRegex(problems[0], rf"^Fonts/NikumaruHans: .*{where}:6: '大象☃': "
                                      r"U\+2603 '☃' is in no face$")
        # 猫 would be drawn by the kana face, in its Japanese form.
        self.assertRegex(problems[1], rf"^Fonts/NikumaruHans: .*{where}:7: '猫': U\+732B '猫' "
                                      r"not in sc$")
        # A chain a language names that the assets lack.
        self.assertEqual(charset.build_problems(by_face, {"Fonts/Nikumaru": [latin_kana]}, [])[-1:],
                         ["Fonts/NikumaruHans: named by a language file, but there is no such "
                          "font chain"])


if __name__ == "__main__":
    unittest.main()
