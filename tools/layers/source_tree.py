"""The tree as the rules see it: its C++ files, their include lines, and which code is test code."""

import collections
import os
import re

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
SKIPPED_FOLDERS = ("node_modules", "build")

# Test code: test files, figure programs, shared test headers, fixtures, and every file in a test folder.
TEST_CODE = re.compile(r"(_test\.cpp$|_figures\.cpp$|_fixture\.hpp$|_test(_\w+)?\.hpp$"
                       r"|(^|/)(testing|tests|display_tests|launch_figures|stand_ins)/)")
# Test headers whose names do not say so.
TEST_HEADERS = {"platform/keychain/private_secret_service.hpp"}

Include = collections.namedtuple("Include", "line path quoted")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)


def is_test_code(path):
    return path in TEST_HEADERS or bool(TEST_CODE.search(path))


def walk(root, tops, accept):
    """Root-relative paths of the files under the top folders that accept(name) takes."""
    for top in tops:
        for directory, subdirectories, files in os.walk(os.path.join(root, top)):
            subdirectories[:] = sorted(d for d in subdirectories
                                       if not d.startswith(".") and d not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if accept(name):
                    yield os.path.relpath(os.path.join(directory, name), root)


def code_only(text):
    """The text with comments and string literals blanked, line breaks kept so offsets and lines hold."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'',
                         re.DOTALL)
    return pattern.sub(blank, text)


def read_text(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
        return file.read()


def includes_of(text):
    return [Include(text.count("\n", 0, match.start()) + 1, match.group(2).strip(), match.group(1) == '"')
            for match in INCLUDE.finditer(text)]


class SourceTree:
    """Every C++ file under the scanned top folders, with its text and include lines."""

    def __init__(self, root, tops):
        self.root = root
        self.texts = {path: read_text(root, path)
                      for path in walk(root, tops, lambda name: name.endswith(SOURCE_SUFFIXES))}
        self.includes = {path: includes_of(text) for path, text in self.texts.items()}

    def quoted_includes(self):
        """{file: [included paths]}, the includes written in quotes (root-relative)."""
        return {path: [include.path for include in found if include.quoted]
                for path, found in self.includes.items()}

    def angle_includes_of_project_files(self, project_tops):
        """[(file, line, path)] of includes in angle brackets that name a file of the project."""
        found = []
        for path, includes in sorted(self.includes.items()):
            for include in includes:
                if include.quoted:
                    continue
                if (include.path.split("/")[0] in project_tops
                        or os.path.isfile(os.path.join(self.root, include.path))):
                    found.append((path, include.line, include.path))
        return found
