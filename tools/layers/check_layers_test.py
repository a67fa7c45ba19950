#!/usr/bin/env python3
"""The layer check on small trees written to a temporary folder: each has its own tier table, baselines
and a few C++ and CMake files."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import problems, prune  # noqa: E402

TABLE = """\
foundation\tfoundation\t*
platform\tplatform\t*
libs\tlibraries\t-
libs/wire\tlibraries\tapplication relay
app\tfeatures\tapplication
app/engine\tengines\tapplication
app/look\tshared_ui\tapplication
app/feature\tfeatures\tapplication
app/other\tfeatures\tapplication
app/third\tfeatures\tapplication
app/shell\tshell\tapplication
relay\tprogram\trelay
relay/control\tprogram\trelay stand_ins/relay
signin\tprogram\tsignin
stand_ins\tstand_in\tstand_ins
tests\twhole_program_tests\t-
tools\tbuild_tools\t-
docs\tdata\t-
"""

# A tree that passes: every tier used from above, a library its users use, a stand-in reading the
# relay's control code, tests using anything.
CLEAN = {
    "foundation/text/text.hpp": "#pragma once\n#include <string>\n",
    "platform/http/http.hpp": '#pragma once\n#include "foundation/text/text.hpp"\n',
    "libs/wire/frame.hpp": '#pragma once\n#include "platform/http/http.hpp"\n',
    "app/engine/scan/scan.hpp": '#pragma once\n#include "libs/wire/frame.hpp"\n',
    "app/look/style/style.hpp": '#pragma once\n#include "app/engine/scan/scan.hpp"\n',
    "app/feature/view/view.hpp": '#pragma once\n#include "app/engine/scan/scan.hpp"\n#include "app/look/style/style.hpp"\n',
    "app/feature/view/testing/fake_view.hpp": '#pragma once\n#include "stand_ins/relay/relay_stand_in.hpp"\n',
    "app/shell/main.cpp": '#include "app/feature/view/view.hpp"\n#include "app/other/other.hpp"\n',
    "app/other/other.hpp": '#pragma once\n#include "app/feature/view/view.hpp"\n',
    "relay/server/server.cpp": '#include "libs/wire/frame.hpp"\n#include "relay/control/control.hpp"\n',
    "relay/control/control.hpp": '#pragma once\n#include "foundation/text/text.hpp"\n',
    "stand_ins/relay/relay_stand_in.hpp": '#pragma once\n#include "relay/control/control.hpp"\n',
    "tests/end_to_end_test.cpp": '#include "app/shell/main.cpp"\n#include "relay/server/server.cpp"\n',
    "docs/notes.md": "# notes\n",
    "app/feature/view/CMakeLists.txt": "ct_directory(feature_view DEPS engine_scan foundation_text\n"
                                       "  TEST_DEPS stand_in_relay)\n",
    "app/engine/scan/CMakeLists.txt": "ct_directory(engine_scan DEPS libs_wire)  # the scanner\n",
    "libs/wire/CMakeLists.txt": "ct_directory(libs_wire DEPS platform_http)\n",
    "platform/http/CMakeLists.txt": 'ct_directory(platform_http DEPS foundation_text CURL::libcurl)\n',
    "foundation/text/CMakeLists.txt": "ct_directory(foundation_text)\n",
    "stand_ins/relay/CMakeLists.txt": "ct_library(stand_in_relay SOURCES relay_stand_in.cpp)\n",
}


def write_tree(root, files, table=TABLE):
    """Writes the tree CLEAN with its table and `files` ({path: text}) added under root."""
    for path, text in {**CLEAN, "tools/layers/tiers.tsv": table, **files}.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as file:
            file.write(textwrap.dedent(text))


def read_file(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as file:
        return file.read()


def verdict(files, table=TABLE):
    """The checker's messages for the tree CLEAN with `files` added."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files, table)
        return problems(root)


def header(lines):
    return "#pragma once\n" + "// a line\n" * (lines - 1)


def record(members):
    fields = "".join(f"  int field{n} = 0;\n" for n in range(members))
    return f"#pragma once\nstruct Wide {{\n{fields}}};\n"


def baseline(name, *entries):
    return {f"tools/layers/baseline/{name}.txt": "# kept\n" + "".join(f"{entry}\n" for entry in entries)}


class CheckLayersTest(unittest.TestCase):
    def assertFails(self, messages, *expected):
        self.assertEqual(len(messages), 1, messages)
        for text in expected:
            self.assertIn(text, messages[0])

    def test_a_clean_tree_passes(self):
        self.assertEqual(verdict({}), [])

    def test_includes_that_break_the_tiers_or_the_users_fail_naming_the_rule(self):
        cases = {
            "an engine including a feature": (
                "app/engine/scan/reach.hpp", "app/feature/view/view.hpp", "runs up the tiers (engines -> features)"),
            "the shared UI including a feature": (
                "app/look/style/reach.hpp", "app/feature/view/view.hpp", "runs up the tiers (shared_ui -> features)"),
            "foundation including platform": (
                "foundation/text/up.hpp", "platform/http/http.hpp", "runs up the tiers (foundation -> platform)"),
            "a helper program including the application": (
                "relay/server/up.hpp", "app/engine/scan/scan.hpp", "relay is not among the users of app/engine"),
            "the application including a helper program": (
                "app/feature/up.hpp", "relay/control/control.hpp", "application is not among the users of relay/control"),
            "a helper program including another": (
                "signin/flow.cpp", "relay/control/control.hpp", "signin is not among the users of relay/control"),
            "a program a library does not serve": (
                "signin/wire.cpp", "libs/wire/frame.hpp", "signin is not among the users of libs/wire"),
            "a stand-in including a program's other code": (
                "stand_ins/relay/peek.hpp", "relay/server/server.cpp", "stand_ins is not among the users of relay"),
            "production code including test code": (
                "app/other/uses_fake.hpp", "app/feature/view/testing/fake_view.hpp", "production code includes test code"),
            "production code including a stand-in": (
                "app/other/uses_stand_in.hpp", "stand_ins/relay/relay_stand_in.hpp", "production code includes a stand-in"),
            "a quoted include of no project file": (
                "app/other/outside.hpp", "gadget/gadget.h", "a quoted include names no folder of the tree"),
            "anything including a whole-program test": (
                "app/shell/uses_test.cpp", "tests/end_to_end_test.cpp", "nothing includes whole-program tests"),
        }
        for case, (path, included, rule) in cases.items():
            with self.subTest(case):
                folder, target_folder = os.path.dirname(path), os.path.dirname(included)
                self.assertFails(verdict({path: f'#include "{included}"\n'}),
                                 f"new include violation ({rule}): {folder} -> {target_folder}", f"{path}: {included}")

    def test_a_listed_violation_passes_and_a_listed_one_that_is_gone_fails(self):
        violation = {"app/engine/scan/reach.hpp": '#include "app/feature/view/view.hpp"\n'}
        self.assertEqual(verdict({**violation, **baseline("includes", "app/engine/scan -> app/feature/view")}), [])
        self.assertFails(verdict(baseline("includes", "app/engine/scan -> app/feature/view")),
                         "lists `app/engine/scan -> app/feature/view`, which no longer occurs")

    def test_an_include_in_angle_brackets_naming_a_project_file_fails(self):
        for case, text in {"an existing file": "#include <app/engine/scan/scan.hpp>\n",
                           "a file of a known top folder": "#include <foundation/text/missing.hpp>\n"}.items():
            with self.subTest(case):
                self.assertFails(verdict({"app/shell/angle.cpp": text}),
                                 "app/shell/angle.cpp:1: #include <", "names a project file")
        self.assertEqual(verdict({"app/shell/system.cpp": "#include <vector>\n#include <boost/json.hpp>\n"}), [])

    def test_a_folder_the_table_does_not_know_fails(self):
        for folder in ("gadgets", "app/gadgets", "libs/gadget_wire"):
            with self.subTest(folder):
                self.assertFails(verdict({f"{folder}/gadget.hpp": "#pragma once\n"}),
                                 f"{folder}: a folder tools/layers/tiers.tsv does not know")

    def test_a_malformed_table_fails(self):
        for case, row, expected in [("a tier it does not know", "gadgets\tmiddleware\t*\n", "`middleware` is no tier"),
                                    ("a user it does not know", "gadgets\tplatform\tbrowser\n", "`browser` names no program"),
                                    ("a row without users", "gadgets\tplatform\n", "a row is `folder<TAB>tier<TAB>users`")]:
            with self.subTest(case):
                messages = verdict({}, table=TABLE + row)
                self.assertEqual(len(messages), 1, messages)
                self.assertIn(expected, messages[0])

    def test_a_loop_fails_unless_listed(self):
        cases = {
            "between sub-folders of one group": (
                {"app/feature/view/uses_model.hpp": '#include "app/feature/model/model.hpp"\n',
                 "app/feature/model/model.hpp": '#include "app/feature/view/view.hpp"\n'},
                "app/feature/model <-> app/feature/view"),
            "between the files of a group and a sub-folder": (
                {"app/feature/feature.hpp": '#include "app/feature/view/view.hpp"\n',
                 "app/feature/view/up.hpp": '#include "app/feature/feature.hpp"\n'},
                "app/feature <-> app/feature/view"),
            "between two groups of one tier": (
                {"app/feature/view/uses_other.hpp": '#include "app/other/other.hpp"\n'},
                "app/feature <-> app/other"),
            "between sub-folders of the foundation": (
                {"foundation/text/uses_json.hpp": '#include "foundation/json/json.hpp"\n',
                 "foundation/json/json.hpp": '#include "foundation/text/text.hpp"\n'},
                "foundation/json <-> foundation/text"),
            "through a third group": (
                {"app/feature/view/uses_third.hpp": '#include "app/third/third.hpp"\n',
                 "app/third/third.hpp": '#include "app/other/other.hpp"\n'},
                "app/feature <-> app/other <-> app/third (through app/feature -> app/third (1) -> app/other (1) "
                "-> app/feature (1)"),
            "through a third sub-folder of one group": (
                {"app/feature/view/uses_model.hpp": '#include "app/feature/model/model.hpp"\n',
                 "app/feature/model/model.hpp": '#include "app/feature/store/store.hpp"\n',
                 "app/feature/store/store.hpp": '#include "app/feature/view/view.hpp"\n'},
                "app/feature/model <-> app/feature/store <-> app/feature/view"),
            "made by a link": (
                {"app/other/CMakeLists.txt": "ct_directory(other)\n",
                 "app/feature/CMakeLists.txt": "ct_directory(feature PRIVATE_DEPS other)\n"},
                "app/feature <-> app/other"),
        }
        for case, (files, loop) in cases.items():
            with self.subTest(case):
                self.assertFails(verdict(files), f"new loop: {loop}")
                key = loop.split(" (through")[0]
                self.assertEqual(verdict({**files, **baseline("loops", key)}), [])
        self.assertFails(verdict(baseline("loops", "app/feature <-> app/other")),
                         "lists `app/feature <-> app/other`, which no longer occurs")

    def test_test_code_makes_no_loop(self):
        # app/other includes app/feature in production code; the feature's tests use app/other back.
        self.assertEqual(verdict({"app/feature/view/view_test.cpp": '#include "app/other/other.hpp"\n',
                                  "app/feature/view/CMakeLists.txt": "ct_directory(feature_view TEST_DEPS other)\n",
                                  "app/other/CMakeLists.txt": "ct_directory(other DEPS feature_view)\n"}), [])

    def test_a_link_that_breaks_the_table_fails(self):
        cases = {
            "an engine linking a feature": ("app/engine/scan/CMakeLists.txt", "ct_directory(engine_scan DEPS feature_view)\n",
                                            "runs up the tiers (engines -> features)", "app/engine/scan -> app/feature/view"),
            "a link by target_link_libraries": ("foundation/text/CMakeLists.txt",
                                                "ct_directory(foundation_text)\ntarget_link_libraries(foundation_text PRIVATE platform_http)\n",
                                                "runs up the tiers (foundation -> platform)", "foundation/text -> platform/http"),
            "production linking a stand-in": ("app/feature/view/CMakeLists.txt", "ct_directory(feature_view PRIVATE_DEPS stand_in_relay)\n",
                                              "production code includes a stand-in", "app/feature/view -> stand_ins/relay"),
            "a helper program linking the application": ("relay/CMakeLists.txt", "ct_directory(relay_program DEPS engine_scan)\n",
                                                         "relay is not among the users of app/engine", "relay -> app/engine/scan"),
        }
        for case, (path, text, rule, pair) in cases.items():
            with self.subTest(case):
                self.assertFails(verdict({path: text}), f"new link violation ({rule}): {pair}", f"{path}:")

    def test_a_header_over_the_limit_fails_and_its_baseline_only_shrinks(self):
        path = "app/feature/view/long.hpp"
        self.assertEqual(verdict({path: header(300)}), [])
        self.assertFails(verdict({path: header(301)}), f"{path}: 301 lines, over the limit of 300")
        self.assertEqual(verdict({path: header(320), **baseline("header_lines", f"320 {path}")}), [])
        self.assertFails(verdict({path: header(321), **baseline("header_lines", f"320 {path}")}),
                         f"{path}: 321 lines, more than the 320")
        self.assertFails(verdict({path: header(310), **baseline("header_lines", f"320 {path}")}),
                         f"allows {path} 320 lines, it has 310 now: lower the figure")
        self.assertFails(verdict(baseline("header_lines", f"320 {path}")), f"allows {path} 320 lines, it has 0 now")

    def test_pruning_drops_what_is_gone_and_lowers_figures_but_adds_nothing(self):
        path = "app/feature/view/long.hpp"
        files = {path: header(310), "app/engine/scan/reach.hpp": '#include "app/feature/view/view.hpp"\n',
                 **baseline("header_lines", f"320 {path}", "400 app/other/gone.hpp"),
                 **baseline("includes", "app/engine/scan -> app/other")}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            prune(root)
            self.assertEqual(read_file(root, "tools/layers/baseline/header_lines.txt"), f"# kept\n310 {path}\n")
            self.assertEqual(read_file(root, "tools/layers/baseline/includes.txt"), "# kept\n")
            self.assertFails(problems(root), "new include violation", "app/engine/scan -> app/feature/view")

    def test_a_class_over_the_limit_fails(self):
        path = "app/feature/view/wide.hpp"
        self.assertEqual(verdict({path: record(15)}), [])
        self.assertFails(verdict({path: record(16)}), f"{path} Wide: 16 data members, over the limit of 15")
        self.assertEqual(verdict({path: record(16), **baseline("class_data_members", f"16 {path} Wide")}), [])

    def test_what_the_class_reader_counts_as_data_members(self):
        path = "app/feature/view/wide.hpp"
        many = "".join(f"  int a{n}, b{n};\n" for n in range(8))  # 16 in 8 declarations
        not_members = textwrap.dedent("""\
            class Wide {
             public:
              static constexpr int limit = 3;
              static int counter;
              using Name = std::string;
              enum class Kind { a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q };
              struct Part { int x; };
              Wide(int a, int b) : x_(a), y_(b) {}
              std::function<void(int, int)> callback() const;
              int size() const { return x_; }
              bool operator==(const Wide&) const = default;
              CASE_MACRO(first, int a; int b; int c; int d; int e; int f; int g; int h;);
              CASE_MACRO(second, int a; int b; int c; int d; int e; int f; int g; int h;);
             private:
              // int commented_out;
              std::map<std::string, std::vector<int>> table_{};
              std::function<void(int, int)> handler_;
              int x_ = 0, y_ = 0;
            };
            """)
        self.assertEqual(verdict({path: "#pragma once\n" + not_members}), [])  # 4 data members
        self.assertFails(verdict({path: f"#pragma once\nstruct Wide {{\n{many}}};\n"}), "Wide: 16 data members")

    def test_a_nested_forward_declaration_is_no_data_member(self):
        path = "app/feature/view/wide.hpp"
        fields = "".join(f"  int field{n} = 0;\n" for n in range(15))
        declared = "  struct ViewCallbacks;\n  class Impl;\n  template <typename T> struct Rebind;\n  struct Tag final;\n"
        self.assertEqual(verdict({path: f"#pragma once\nstruct Wide {{\n{declared}{fields}}};\n"}), [])
        # A member whose type is written with its keyword is still a member.
        self.assertFails(verdict({path: f"#pragma once\nstruct Wide {{\n{fields}  struct Sink* sink = nullptr;\n}};\n"}),
                         f"{path} Wide: 16 data members, over the limit of 15")

    def test_a_class_written_in_a_source_file_counts(self):
        fields = "".join(f"  int field{n} = 0;\n" for n in range(16))
        cases = {
            "in an unnamed namespace": ("app/feature/view/wide.cpp", "Wide", f"namespace {{\nclass Wide {{\n{fields}}};\n}}\n"),
            "inside a function": ("app/feature/view/wide.cpp", "Wide", f"void run() {{\n  struct Wide {{\n{fields}  }};\n}}\n"),
            "in a test": ("app/feature/view/wide_test.cpp", "Wide", f"struct Wide {{\n{fields}}};\n"),
            "in a .cc file": ("app/feature/view/wide.cc", "Wide", f"struct Wide {{\n{fields}}};\n"),
            "declared in its class, written out of it": ("app/feature/view/wide.cpp", "View::Wide",
                                                         f"struct View::Wide {{\n{fields}}};\n"),
        }
        for case, (path, name, text) in cases.items():
            with self.subTest(case):
                self.assertFails(verdict({path: text}), f"{path} {name}: 16 data members, over the limit of 15")
                self.assertEqual(verdict({path: text, **baseline("class_data_members", f"16 {path} {name}")}), [])

    def test_a_struct_marked_as_a_record_counts_like_any_class(self):
        path = "app/feature/view/wide.hpp"
        marked = {
            "a one-line marker": "// A record: the figures of one request.\n",
            "a marker going on over lines": "// A record: the figures of one request, as the relay\n// wrote them.\n",
        }
        extras = {
            "nothing else": "",
            "a defaulted comparison": "  bool operator==(const Wide&) const = default;\n",
            "a defaulted friend comparison": "  friend auto operator<=>(const Wide&, const Wide&) = default;\n",
            "nested types, aliases and constants": "  enum class Kind { a, b };\n  using Name = int;\n"
                                                   "  static constexpr int limit = 3;\n  struct Part {\n    int x;\n  };\n",
            "a public base and an access label": None,
        }
        for marker_case, marker in marked.items():
            for extra_case, extra in extras.items():
                for count in (15, 16, 20):
                    with self.subTest(marker=marker_case, extra=extra_case, fields=count):
                        fields = "".join(f"  int field{n} = 0;\n" for n in range(count))
                        head = "struct Wide : public Base {\n public:\n" if extra is None else "struct Wide {\n"
                        text = f"#pragma once\nstruct Base {{}};\n{marker}{head}{fields}{extra or ''}}};\n"
                        if count <= 15:
                            self.assertEqual(verdict({path: text}), [])
                        else:
                            self.assertFails(verdict({path: text}),
                                             f"{path} Wide: {count} data members, over the limit of 15")
        # The marker counts only directly above the struct, and only as the first line of its comment: a
        # struct with a constructor under one of these is no record, so it is no record problem either.
        for case, above in {"a blank line between": "// A record: the figures.\n\n",
                            "the marker not first": "// The figures.\n// A record: of one request.\n",
                            "another comment style": "/* A record: the figures. */\n"}.items():
            with self.subTest(case):
                text = f"#pragma once\n{above}struct Wide {{\n  Wide();\n  int field = 0;\n}};\n"
                self.assertEqual(verdict({path: text}), [])

    def test_a_marked_struct_that_is_no_plain_aggregate_fails_saying_why(self):
        path = "app/feature/view/marked.hpp"
        marker = "// A record: what a scan found.\n"
        cases = {
            "a constructor": ("struct Found {\n  Found(int a) : a(a) {}\n", "a constructor"),
            "a defaulted constructor": ("struct Found {\n  Found() = default;\n", "a constructor"),
            "a destructor": ("struct Found {\n  ~Found();\n", "a destructor"),
            "a member function": ("struct Found {\n  int total() const { return a; }\n", "the member function `total`"),
            "a static member function": ("struct Found {\n  static Found parse(std::string_view text);\n",
                                         "the member function `parse`"),
            "an assignment operator": ("struct Found {\n  Found& operator=(const Found&);\n",
                                       "the member function `operator=`"),
            "a comparison not defaulted": ("struct Found {\n  bool operator==(const Found&) const;\n",
                                           "the member function `operator==`"),
            "a hidden friend with a body": ("struct Found {\n  friend void swap(Found&, Found&) {}\n",
                                            "a friend other than a defaulted comparison"),
            "private members": ("struct Found {\n private:\n  int hidden = 0;\n public:\n", "private members"),
            "protected members": ("struct Found {\n protected:\n  int hidden = 0;\n public:\n", "protected members"),
            "a class": ("class Found {\n public:\n", "the keyword `class`"),
            "a virtual base": ("struct Found : virtual Base {\n", "a virtual base"),
            "a private base": ("struct Found : private Base {\n", "a private or protected base"),
            "a marker saying nothing": ("struct Found {\n", "a marker that does not say what it records"),
        }
        for case, (head, why) in cases.items():
            with self.subTest(case):
                above = "// A record:\n" if case == "a marker saying nothing" else marker
                text = f"#pragma once\nstruct Base {{}};\n{above}{head}  int a = 0;\n}};\n"
                self.assertFails(verdict({path: text}), f"{path}:4 Found: marked as a record", f"this one has {why}")
        both = f"#pragma once\n{marker}class Found {{\n  Found();\n  int a = 0;\n}};\n"
        self.assertFails(verdict({path: both}), "this one has the keyword `class` (a record is a struct, its "
                                                "members public); a constructor")

    def test_lines_keep_their_numbers_past_block_comments_and_raw_strings(self):
        path = "app/feature/view/marked.hpp"
        text = ('#pragma once\n/* two\nlines */\nconst char* text = R"(one\ntwo)";\n'
                "// A record: what a scan found.\nstruct Found {\n  Found();\n};\n")
        self.assertFails(verdict({path: text}), f"{path}:7 Found: marked as a record")


if __name__ == "__main__":
    unittest.main()
