#!/usr/bin/python3
"""The table generator (tools/make_tables.py): what it writes from good data, and that each kind of
bad row fails the build naming the file and line."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "make_tables.py")

EN = ("# English\n@code\ten\n@value\t0\n@name\tEnglish\n@face\tFonts/Nikumaru\n@line_spacing\t1.0\n"
      "\n"
      "key_next\tNEXT\n"
      "txt_gs_best\tBest {0}\n"
      "txt_odd\tsay \"a\\\\b\"\\nnext\n"
      "word.Animals/elephant\telephant\n")
TH = ("@code\tth\n@value\t1\n@name\tไทย\n@face\tFonts/Nikumaru\n@line_spacing\t1.5\n"
      "key_next\tถัดไป\n"
      "txt_gs_best\tสูงสุด {0}\n"
      "word.Animals/elephant\tช้าง\n")
WORDS = ("# position folder picture answer script parts\n"
         "0\tAnimals\telephant\tぞう\thiragana\t-\n")


class Generator(unittest.TestCase):
    def run_tool(self, files, words=WORDS):
        """(exit status, stderr, {output name: text}) for language files {name: text}."""
        with tempfile.TemporaryDirectory() as tmp:
            languages = os.path.join(tmp, "languages")
            os.makedirs(languages)
            for name, text in files.items():
                with open(os.path.join(languages, name), "w", encoding="utf-8", newline="") as f:
                    f.write(text)
            with open(os.path.join(tmp, "words.tsv"), "w", encoding="utf-8") as f:
                f.write(words)
            out = os.path.join(tmp, "out")
            run = subprocess.run([sys.executable, TOOL, "--languages", languages, "--words",
                                  os.path.join(tmp, "words.tsv"), "--out", out],
                                 capture_output=True, text=True, encoding="utf-8")
            written = {}
            if os.path.isdir(out):
                for name in os.listdir(out):
                    with open(os.path.join(out, name), encoding="utf-8") as f:
                        written[name] = f.read()
            return run.returncode, run.stderr, written

    def test_writes_every_language_in_value_order_and_the_words(self):
        zh = TH.replace("@code\tth", "@code\tzh").replace("@value\t1", "@value\t2") \
               .replace("@name\tไทย", "@name\t简体中文").replace("@line_spacing\t1.5",
                                                                 "@line_spacing\t1.0")
        status, err, out = self.run_tool({"zh.tsv": zh, "en.tsv": EN + "word.Zodiacs/taurus\tTaurus\n",
                                          "th.tsv": TH},
                                         WORDS + "1\tZodiacs\ttaurus\tおうしざ\thiragana\t1,3\n")
        self.assertEqual((status, err), (0, ""))
        tables = out["LanguageTables.cpp"]
        en, th, zh = (tables.index(f'{{"{c}", {v}, ') for c, v in (("en", 0), ("th", 1), ("zh", 2)))
        self.assertLess(en, th)
        self.assertLess(th, zh)
        self.assertIn('"ไทย", "Fonts/Nikumaru", 1.5f, std::span<const TextRow>(ROWS_1, 3)', tables)
        # Escapes of the file become the text's own characters, written back as C++ escapes.
        self.assertIn('{"txt_odd", "say \\"a\\\\b\\"\\nnext"}', tables)
        words = out["WordTable.cpp"]
        self.assertIn('{"Animals", "elephant", u"ぞう", true, 0u},  // 0', words)
        self.assertIn('{"Zodiacs", "taurus", u"おうしざ", true, 10u},  // 1', words)

    def test_a_language_lacking_a_key_still_builds(self):
        # The key sets are the tests' to compare over the generated tables.
        status, err, _ = self.run_tool({"en.tsv": EN, "th.tsv": TH.replace("key_next\tถัดไป\n", "")
                                        + "txt_extra\tเกิน\n"})
        self.assertEqual((status, err), (0, ""))

    def test_bad_language_rows_fail_with_file_and_line(self):
        cases = [
            # (file, its text, what stderr must hold)
            ("th.tsv", TH + "txt_no_tab ไม่มีแท็บ\n", "th.tsv:9: error: no TAB"),
            ("th.tsv", TH.replace("@face", "@font"), "th.tsv:4: error: unknown header '@font'"),
            ("th.tsv", TH + "key_next\tอีก\n", "th.tsv:9: error: duplicate key 'key_next' "
             "(first on line 6)"),
            ("th.tsv", TH.replace("สูงสุด {0}", "สูงสุด {1}"),
             "th.tsv:7: error: 'txt_gs_best' has the placeholders {1}, English has {0}"),
            ("th.tsv", TH.replace("สูงสุด {0}", "สูงสุด"),
             "th.tsv:7: error: 'txt_gs_best' has the placeholders none, English has {0}"),
            ("th.tsv", TH + "txt_tabs\ta\tb\n", "th.tsv:9: error: a second TAB"),
            ("th.tsv", TH + "txt_escape\ta\\tb\n", "th.tsv:9: error: unknown escape '\\t'"),
            ("th.tsv", TH.replace("@code\tth", "@code\tzh"), "th.tsv:1: error: @code 'zh' must "
             "be the file's name"),
            ("th.tsv", TH.replace("@value\t1", "@value\t0"), "th.tsv: error: @value 0 is also "
             "en.tsv's"),
            ("th.tsv", TH.replace("@value\t1", "@value\tone"), "th.tsv:2: error: @value 'one'"),
            ("th.tsv", TH.replace("@name\tไทย\n", ""), "th.tsv: error: no @name header"),
            ("th.tsv", TH + "@name\tไทย\n", "th.tsv:9: error: header '@name' is already on "
             "line 3"),
            ("th.tsv", TH.replace("\n", "\r\n"), "th.tsv:1: error: a CR character"),
            ("en.tsv", EN.replace("word.Animals/elephant", "word.Animals/horse"),
             "en.tsv:11: error: 'word.Animals/horse' names no word"),
        ]
        for name, text, want in cases:
            with self.subTest(want=want):
                files = {"en.tsv": EN, "th.tsv": TH, name: text}
                status, err, out = self.run_tool(files)
                self.assertEqual(status, 1)
                self.assertIn(want, err)
                self.assertEqual(out, {}, "nothing is written")

    def test_bad_word_rows_fail_with_file_and_line(self):
        cases = [
            ("0\tAnimals\telephant\tぞう\thiragana\n", "words.tsv:1: error: 5 columns"),
            ("1\tAnimals\telephant\tぞう\thiragana\t-\n", "words.tsv:1: error: position '1', "
             "expected 0"),
            ("0\tAnimals\telephant\tzou\thiragana\t-\n", "words.tsv:1: error: answer 'zou'"),
            ("0\tAnimals\telephant\tぞう\tkanji\t-\n", "words.tsv:1: error: script 'kanji'"),
            ("0\tAnimals\telephant\tぞう\thiragana\t2\n", "words.tsv:1: error: part start '2'"),
            (WORDS + "1\tAnimals\telephant\tぞう\thiragana\t-\n", "words.tsv:3: error: "
             "Animals/elephant is also the word on line 2"),
            ("# none\n", "words.tsv: error: no words"),
        ]
        for words, want in cases:
            with self.subTest(want=want):
                status, err, _ = self.run_tool({"en.tsv": EN, "th.tsv": TH}, words)
                self.assertEqual(status, 1)
                self.assertIn(want, err)
        # A word without a meaning in English.
        status, err, _ = self.run_tool({"en.tsv": EN, "th.tsv": TH},
                                       WORDS + "1\tAnimals\thorse\tうま\thiragana\t-\n")
        self.assertEqual(status, 1)
        self.assertIn("en.tsv: error: no meaning for 1 words: word.Animals/horse", err)

    def test_english_is_required(self):
        status, err, _ = self.run_tool({"th.tsv": TH})
        self.assertEqual(status, 1)
        self.assertIn("no en.tsv", err)


if __name__ == "__main__":
    unittest.main()
