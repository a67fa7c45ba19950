"""The CMake link dependencies between the tree's own targets.

A plain reader of the CMakeLists.txt files, not CMake: it takes the targets that ct_directory,
ct_library, ct_test_program, add_library and add_executable define (each in the folder of its
CMakeLists.txt), and the links that ct_directory/ct_library (DEPS, PRIVATE_DEPS, TEST_DEPS), ct_tests
and ct_display_tests (DEPS) and target_link_libraries give. Links to names the tree does not define
(packages' targets), names built from variables and generator expressions are left out.
"""

import collections
import re

from source_tree import is_test_code, read_text, walk

Link = collections.namedtuple("Link", "cmake_file line source_folder source_is_test target target_folder target_is_test")

DEFINING = ("ct_directory", "ct_library", "ct_test_program", "add_library", "add_executable")
# Targets that hold tests, figures or test helpers although their folder does not say so.
TEST_TARGET = re.compile(r"(_tests|_testing|_figures|_fixture|_bench)$")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_ONLY", "SOURCES", "DEPS", "PRIVATE_DEPS", "TEST_DEPS",
            "SERIAL_TESTS", "SERIAL", "OWN_PCH", "STATIC", "SHARED", "OBJECT", "IMPORTED", "ALIAS", "GLOBAL"}
CALL = re.compile(r"\b([A-Za-z_]\w*)[ \t]*\(")


def _cleaned(text):
    text = re.sub(r"\[(=*)\[.*?\]\1\]", " ", text, flags=re.DOTALL)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text, flags=re.DOTALL)
    return re.sub(r"#[^\n]*", " ", text)


def calls(text):
    """[(command, [arguments], line)] of a CMake file."""
    text = _cleaned(text)
    found = []
    for match in CALL.finditer(text):
        depth, position = 1, match.end()
        while position < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[position], 0)
            position += 1
        arguments = text[match.end():position - 1].split()
        found.append((match.group(1).lower(), arguments, text.count("\n", 0, match.start()) + 1))
    return found


def _keyword_lists(arguments, keywords):
    """{keyword: [values]} of a cmake_parse_arguments style call (values up to the next upper-case word)."""
    lists, current = collections.defaultdict(list), None
    for argument in arguments:
        if argument.isupper() and argument.replace("_", "").isalpha():
            current = argument if argument in keywords else None
        elif current is not None:
            lists[current].append(argument)
    return lists


def read_links(root, tops):
    files = list(walk(root, tops, lambda name: name == "CMakeLists.txt"))
    parsed = [(path, path.rsplit("/", 1)[0], calls(read_text(root, path))) for path in files]
    targets = {}
    for path, folder, found in parsed:
        for command, arguments, _ in found:
            if command in DEFINING and arguments and "$" not in arguments[0]:
                targets[arguments[0]] = folder

    def test_target(name, folder):
        return bool(TEST_TARGET.search(name)) or is_test_code(folder + "/")

    links = []
    for path, folder, found in parsed:
        def add(line, source_is_test, names, source_folder=folder):
            for name in names:
                if name in targets and "$" not in name and name not in KEYWORDS:
                    links.append(Link(path, line, source_folder, source_is_test, name, targets[name],
                                      test_target(name, targets[name])))

        for command, arguments, line in found:
            if not arguments:
                continue
            if command in ("ct_directory", "ct_library"):
                lists = _keyword_lists(arguments[1:], {"DEPS", "PRIVATE_DEPS", "TEST_DEPS", "SOURCES"})
                is_test = test_target(arguments[0], folder)
                add(line, is_test, lists["DEPS"] + lists["PRIVATE_DEPS"])
                add(line, True, lists["TEST_DEPS"])
            elif command in ("ct_tests", "ct_display_tests"):
                add(line, True, _keyword_lists(arguments[1:], {"DEPS"})["DEPS"])
            elif command == "target_link_libraries":
                linking = arguments[0]
                if "$" in linking:
                    add(line, True, arguments[1:])  # the area's test program
                elif linking in targets:
                    add(line, test_target(linking, targets[linking]), arguments[1:], targets[linking])
    return links
