#!/usr/bin/env python3
"""How check_linux_words.py reads texts out of sources, and what it reports for a tree in a temporary
folder."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_linux_words as check  # noqa: E402

TABLE = """\
# Linux words

## Words

| Mac word | Linux word | Where it was said |
|---|---|---|
| `your Mac` | your computer | |
| `Mac` | computer | |
| `Finder` | the file manager | |
| `⌥` | Alt | |

## Texts no person sees

| File | Text |
|---|---|
{unseen}
"""


class ReadingTexts(unittest.TestCase):
    def test_each_kind_of_source_gives_the_texts_a_person_reads(self):
        cases = [
            ("an escape gives its character", "a.cpp", r'f("Left Option (\u2325)");', ["Left Option (⌥)"]),
            ("UTF-8 bytes in hex escapes", "a.cpp", r'f("\xe2\x8c\xa5 key");', ["⌥ key"]),
            ("adjacent literals join", "a.cpp", 'f("log in to your "\n  "Mac.");', ["log in to your Mac."]),
            ("a comment between them too", "a.cpp", 'f("your " /* the */ "Mac");', ["your Mac"]),
            ("separate arguments stay apart", "a.cpp", 'f("your", "Mac");', ["your", "Mac"]),
            ("comments are no texts", "a.cpp", '// your Mac\n/* "Finder" */ int x;', []),
            ("include lines are no texts", "a.cpp", '#include "app/Finder/x.hpp"\nint x;', []),
            ("a raw string", "a.cpp", 'f(R"x(in "Finder")x");', ['in "Finder"']),
            ("digit separators and characters", "a.cpp", "int n = 1'000; char q = '\"'; f(\"Finder\");",
             ["Finder"]),
            ("JavaScript quotes and templates", "a.js", "f('a', \"b\", `c ${d} e`);", ["a", "b", "c ${d} e"]),
            ("JavaScript + joins", "a.js", "f('your ' +\n  'Mac');", ["your Mac"]),
            ("a regular expression holding quotes", "a.js", "if (/[\"']/.test(x)) f('Finder');", ["Finder"]),
            ("a division is no regular expression", "a.js", "const h = w / 2; f('Finder');", ["Finder"]),
            ("JavaScript comments", "a.js", "// 'Mac'\nf(1); /* 'Mac' */", []),
            ("CSS keeps // inside a URL", "a.css", 'a { background: url(http://x); content: "Finder"; }',
             ["Finder"]),
            ("HTML text, not its comments", "a.html", "<!-- your Mac --><p title=\"t\">Finder</p>",
             ['<p title="t">', "Finder", "</p>"]),
            ("HTML scripts read as code", "a.html", "<script>// Mac\nf('Finder');</script>", ["Finder"]),
            ("desktop entry values", "a.desktop", "[Desktop Entry]\n# Mac\nName=Finder", ["Finder"]),
            ("JSON values", "a.json", '{"Mac": ["Finder", 1]}', ["Finder"]),
        ]
        for name, path, source, expected in cases:
            with self.subTest(name):
                texts = [text for _, text in check.file_texts(path, source)]
                self.assertEqual([text for text in texts if text.strip()], expected)

    def test_a_text_keeps_the_line_where_it_starts(self):
        self.assertEqual(check.file_texts("a.cpp", 'int a;\n\nf("your "\n"Mac");'), [(3, "your Mac")])

    def test_a_word_matches_with_its_case_and_never_inside_a_longer_word(self):
        cases = [("Mac", "log in to your Mac.", True), ("Mac", "Contents/MacOS/program", False),
                 ("Mac", "mac", False), ("Finder", "revealedInFinder", False), ("Finder", "Finder's", True),
                 ("⌥", "Option(⌥)", True)]
        for word, text, matches in cases:
            with self.subTest(word=word, text=text):
                self.assertEqual(bool(check.word_pattern(word).search(text)), matches)


class CheckingATree(unittest.TestCase):
    def tree(self, files, unseen=""):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        files = {"docs/linux-words.md": TABLE.format(unseen=unseen), **files}
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(textwrap.dedent(text))
        return root

    def test_a_text_naming_the_mac_fails_with_its_place_and_the_linux_word(self):
        root = self.tree({"app/a/texts.cpp": 'int a;\nauto t = "Start when you log in to your Mac.";\n'})
        messages = check.check(root)
        self.assertIn('app/a/texts.cpp:2: the text "Start when you log in to your Mac." names the Mac '
                      "(`your Mac`: say your computer; `Mac`: say computer)", messages)

    def test_linux_words_tests_and_texts_no_person_sees_pass(self):
        root = self.tree({
            "app/a/texts.cpp": 'auto t = "Start when you log in to your computer."; // not on the Mac\n',
            "app/a/texts_test.cpp": 'EXPECT_EQ(t, "your Mac");\n',
            "app/a/testing/fixture.hpp": 'auto f = "Finder";\n',
            "app/a/log.cpp": 'spawn(task, "Finder reveal retry");\n',
        }, unseen="| `app/a/log.cpp` | `Finder reveal` |")
        self.assertEqual(check.check(root), [])

    def test_an_entry_no_text_needs_any_more_fails(self):
        root = self.tree({"app/a/log.cpp": 'spawn(task, "file manager reveal");\n'},
                         unseen="| `app/a/log.cpp` | `Finder reveal` |")
        self.assertEqual(check.check(root), [
            'docs/linux-words.md: "Texts no person sees" lists `Finder reveal` in app/a/log.cpp, but no text '
            "there holds it with a Mac word any more: remove the row"])

    def test_a_table_without_its_sections_is_an_error_that_names_them(self):
        root = self.tree({"docs/linux-words.md": "# Linux words\n\n## Words\n"})
        with self.assertRaisesRegex(ValueError, 'the section "## Texts no person sees" is missing'):
            check.check(root)


if __name__ == "__main__":
    unittest.main()
