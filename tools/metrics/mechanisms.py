#!/usr/bin/env python3
"""How far the shared value mechanisms reach: identifiers on the typed-id template against those that
still carry a hash of their own, window text catalogs on the localized text catalog against hand-rolled
tables, records described once with FOUNDATION_JSON_RECORD against hand-written JSON code, and the
failure headers.

Counts are textual (no preprocessing) over the production code of app/, foundation/ and platform/
(tests and testing helpers left out)."""
import argparse
import os
import re
import sys

AREAS = ("app", "foundation", "platform")

# A hash of its own for a type of one value: the whole body hashes the type's raw value.
OWN_ID_HASH = re.compile(
    r"struct std::hash<[\w:<>]+>\s*\{\s*std::size_t operator\(\)\(const [\w:<>]+& (\w+)\) const noexcept\s*\{\s*"
    r"return std::hash<[\w:]+>\{\}\(\1\.rawValue(?:\(\))?\);\s*\}\s*\};")
TYPED_ID = re.compile(r"foundation::(?:TypedID|CheckedID)<")
# A key-to-text table a window's texts file builds for itself.
OWN_CATALOG = re.compile(r"std::map<std::string(?:_view)?, std::string(?:_view)?, std::less<>>")
CATALOG_FILE = re.compile(r"(?:_texts?|_strings?|_string_table|_recovery_banner)\.cpp$")
SHARED_CATALOG = re.compile(r"\bLocalizedTextCatalog\b[^&\n]*\bcatalog\{")
RECORD = re.compile(r"^FOUNDATION_JSON_RECORD(?:_KEYED)?(?:_OUT_OF_LINE)?\(\s*\w+", re.M)
# Hand-written definitions (not declarations) of both directions for one type.
TO_JSON = re.compile(r"^\s*(?:inline\s+)?(?:(?:::)?foundation::)?Json toJSON\(const ([\w:<>]+)&[^;{]*\{", re.M)
FROM_JSON = re.compile(r"fromJSON\([^;{]*?JsonTag<([\w:<>]+)>[^;{]*\{", re.S)
JSON_VALUE = re.compile(r"\bJson jsonValue\(\) const")
DECODE = re.compile(r"^\s*static [^;(]*\bdecode\(", re.M)
RECORD_HEADER = os.path.join("foundation", "json", "json_record.hpp")
LINE_COMMENT = re.compile(r"^\s*//.*$", re.M)
FAILURE_HEADER = re.compile(r"_(?:failure|error|errors|failures)\.hpp$")
# The shapes of a failure header, tried in this order.
FAILURE_SHAPES = (
    ("failure headers on FOUNDATION_FAILURE_CASES", re.compile(r"\bFOUNDATION_FAILURE_CASES\(")),
    ("failure headers: case and payload variant with factories", re.compile(r"using Payload\s*=\s*std::variant")),
    ("failure headers: one struct per case (OBSERVATION_CASE)", re.compile(r"\bOBSERVATION_CASES?(?:_OUT_OF_LINE)?\(")),
    ("failure headers: a case and optional fields", re.compile(r"FOUNDATION_NAMED_NESTED_ENUM\(")),
    ("failure headers: a named enumeration", re.compile(r"\bFOUNDATION_NAMED_ENUM\(|\benum class\b")),
)


def production_files(root):
    for area in AREAS:
        for directory, _, names in os.walk(os.path.join(root, area)):
            relative = os.path.relpath(directory, root)
            if "/testing" in "/" + relative or relative.endswith("_tests"):
                continue
            for name in sorted(names):
                if name.endswith((".hpp", ".cpp")) and not name.endswith("_test.cpp"):
                    path = os.path.join(relative, name)
                    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
                        yield path, LINE_COMMENT.sub("", file.read())


def measure(root):
    figures = dict.fromkeys((
        "ids with a hash of their own", "ids on the typed-id template",
        "hand-rolled text catalogs", "catalogs on LocalizedTextCatalog",
        "records described once", "hand-written toJSON/fromJSON pairs", "jsonValue() members",
        "decode() statics", "failure headers") + tuple(name for name, _ in FAILURE_SHAPES)
        + ("failure headers: other shapes",), 0)
    for path, text in production_files(root):
        figures["ids with a hash of their own"] += len(OWN_ID_HASH.findall(text))
        figures["ids on the typed-id template"] += len(TYPED_ID.findall(text)) if path.endswith(".hpp") else 0
        if path.startswith("app/") and CATALOG_FILE.search(path) and OWN_CATALOG.search(text):
            figures["hand-rolled text catalogs"] += 1
        figures["catalogs on LocalizedTextCatalog"] += len(SHARED_CATALOG.findall(text))
        figures["records described once"] += len(RECORD.findall(text))
        written = set(TO_JSON.findall(text)) & set(FROM_JSON.findall(text)) if path != RECORD_HEADER else set()
        figures["hand-written toJSON/fromJSON pairs"] += len(written)
        if path.endswith(".hpp"):
            figures["jsonValue() members"] += len(JSON_VALUE.findall(text))
            figures["decode() statics"] += len(DECODE.findall(text))
            if FAILURE_HEADER.search(path):
                figures["failure headers"] += 1
                shape = next((name for name, pattern in FAILURE_SHAPES if pattern.search(text)),
                             "failure headers: other shapes")
                figures[shape] += 1
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    arguments = parser.parse_args()
    for name, count in measure(arguments.root).items():
        print(f"{name}: {count}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
