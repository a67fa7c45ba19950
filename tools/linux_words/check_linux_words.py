#!/usr/bin/env python3
"""Checks that no text of the application names the Mac, its keys or its applications: each Mac word of
docs/linux-words.md ("Words") is said with its Linux word here.

  check_linux_words.py [--root DIR]      check; fails on a text holding a Mac word, and on an entry of
                                         "Texts no person sees" that no text needs any more

The texts are the string literals of the C++ and JavaScript sources outside tests (comments do not count;
escapes are decoded and adjacent literals joined, so "\\u2325" or a text split over two lines is read as
shown), the text of the page's HTML, the values of desktop entries and JSON files, and Markdown files.
"""

import argparse
import json
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

TABLE = os.path.join("docs", "linux-words.md")
SCANNED_TOP_DIRECTORIES = ["app", "platform", "conversation_page/src", "resources", "signin", "relay", "workers"]
# Folders and files that only tests build or read.
TEST_DIRECTORIES = {"testing", "tests", "gtk_tests", "desktop_tests", "fixtures", "node_modules", "build"}
TEST_FILE = re.compile(r"_test\.(cpp|hpp)$|\.test\.m?js$")
C_FAMILY = (".cpp", ".hpp", ".h", ".css")
JAVASCRIPT = (".js", ".mjs", ".ts")


# ---- The table --------------------------------------------------------------------------------------

def table_sections(text):
    """{section title: [rows as lists of cells]} of the Markdown tables under each "## " heading."""
    sections, title = {}, None
    for line in text.splitlines():
        if line.startswith("## "):
            title = line[3:].strip()
            sections[title] = []
        elif title and line.startswith("|") and not re.match(r"^\|[\s|:-]+\|$", line):
            sections[title].append([cell.strip() for cell in line.strip().strip("|").split("|")])
    for rows in sections.values():
        del rows[:1]  # the header
    return sections


def quoted(cell, where):
    found = re.fullmatch(r"`([^`]+)`", cell)
    if not found:
        raise ValueError(f"{TABLE}: {where}: write the cell `{cell}` in backticks")
    return found.group(1)


def read_table(root):
    """([(Mac word, Linux word)], [(file, text)]) from the table."""
    with open(os.path.join(root, TABLE), encoding="utf-8") as file:
        sections = table_sections(file.read())
    for title in ("Words", "Texts no person sees"):
        if title not in sections:
            raise ValueError(f"{TABLE}: the section \"## {title}\" is missing")
    words = [(quoted(row[0], "Words"), row[1]) for row in sections["Words"]]
    unseen = [(quoted(row[0], "Texts no person sees"), quoted(row[1], "Texts no person sees"))
              for row in sections["Texts no person sees"]]
    return words, unseen


def word_pattern(word):
    """The word, matched with its case, not as part of a longer word ("MacOS" is not "Mac")."""
    start = r"(?<!\w)" if re.match(r"\w", word[0]) else ""
    end = r"(?!\w)" if re.match(r"\w", word[-1]) else ""
    return re.compile(start + re.escape(word) + end)


# ---- The texts of a file ----------------------------------------------------------------------------

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode_escapes(body):
    """The literal's text: \\uXXXX, \\U, \\u{...}, \\x and octal escapes give their characters; bytes given
    by \\x or octal escapes are read as UTF-8, as the compiler writes them."""
    out, pending = [], bytearray()

    def flush():
        if pending:
            out.append(pending.decode("utf-8", errors="replace"))
            pending.clear()

    index = 0
    while index < len(body):
        char = body[index]
        if char != "\\" or index + 1 == len(body):
            flush()
            out.append(char)
            index += 1
            continue
        kind = body[index + 1]
        if kind == "u" and body.startswith("{", index + 2):
            close = body.index("}", index + 2)
            flush()
            out.append(chr(int(body[index + 3:close], 16)))
            index = close + 1
        elif kind in "uU":
            width = 4 if kind == "u" else 8
            flush()
            out.append(chr(int(body[index + 2:index + 2 + width], 16)))
            index += 2 + width
        elif kind == "x":
            digits = re.match(r"[0-9a-fA-F]+", body[index + 2:]).group(0)
            pending.append(int(digits, 16) & 0xFF)
            index += 2 + len(digits)
        elif kind in "01234567" and re.match(r"[0-7]{1,3}", body[index + 1:]).group(0) != "0":
            digits = re.match(r"[0-7]{1,3}", body[index + 1:]).group(0)
            pending.append(int(digits, 8) & 0xFF)
            index += 1 + len(digits)
        elif kind == "\n":
            index += 2  # a line continuation
        else:
            flush()
            out.append(SIMPLE_ESCAPES.get(kind, kind))
            index += 2
    flush()
    return "".join(out)


# One token of C-family or JavaScript code: a comment, a literal, or one other character.
C_TOKEN = re.compile(
    r'(?P<comment>//[^\n]*|/\*.*?\*/|\#[ \t]*(?:include|pragma|error|warning)\b[^\n]*)'
    r'|(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s"]{0,16})\((?P<raw>.*?)\)(?P=delimiter)"'
    r'|(?:u8|u|U|L)?"(?P<string>(?:\\.|[^"\\\n])*)"'
    r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+'"  # a character; a quote after a digit separates digits
    r"|(?P<space>\s+)|(?P<word>\w+)|.", re.DOTALL)
JS_TOKEN = re.compile(
    r'(?P<comment>//[^\n]*|/\*.*?\*/)'
    r'|"(?P<double>(?:\\.|[^"\\\n])*)"'
    r"|'(?P<single>(?:\\.|[^'\\\n])*)'"
    r"|`(?P<template>(?:\\.|[^`\\])*)`"
    r"|(?P<space>\s+)"
    r"|(?P<word>[A-Za-z_$][\w$]*)|.", re.DOTALL)
JS_REGEX = re.compile(r"/(?:\\.|\[(?:\\.|[^\]\\\n])*\]|[^/\\\n\[])+/[a-z]*")
# After these a slash starts a regular expression rather than dividing.
JS_REGEX_BEFORE = set("(,=:[!&|?{};+-*%<>~^") | {"return", "typeof", "case", "in", "of", "new", "delete",
                                                 "void", "throw", "yield", "await", None}


def literal_texts(text, javascript=False, line_comments=True):
    """[(line, text)] of the string literals, comments skipped; literals that only space (and, in
    JavaScript, a +) separate are joined, as the reader sees them."""
    texts, joined, joined_line, previous = [], None, 0, None
    index = 0

    def end_joined():
        nonlocal joined
        if joined is not None:
            texts.append((joined_line, joined))
            joined = None

    while index < len(text):
        if javascript and text[index] == "/" and previous in JS_REGEX_BEFORE and not text.startswith(("//", "/*"), index):
            regex = JS_REGEX.match(text, index)
            if regex:
                end_joined()
                index, previous = regex.end(), "regex"
                continue
        if not line_comments and text.startswith("//", index):
            end_joined()
            index, previous = index + 1, "/"
            continue
        token = (JS_TOKEN if javascript else C_TOKEN).match(text, index)
        groups = token.groupdict()
        body = next((groups[name] for name in ("string", "raw", "double", "single", "template")
                     if groups.get(name) is not None), None)
        if body is not None:
            decoded = body if groups.get("raw") is not None else decode_escapes(body)
            if joined is None:
                joined, joined_line = decoded, text.count("\n", 0, index) + 1
            else:
                joined += decoded
            previous = "literal"
        elif groups["space"] is not None or groups["comment"] is not None:
            pass
        elif javascript and token.group(0) == "+" and joined is not None:
            previous = "+"
        else:
            end_joined()
            previous = groups.get("word") or token.group(0)
        index = token.end()
    end_joined()
    return texts


def html_texts(text):
    """[(line, text)]: the page's text and attribute values, comments skipped, scripts read as code."""
    texts = []
    for part in re.finditer(r"<!--.*?-->|<script\b[^>]*>(?P<script>.*?)</script>|[^<]+|<[^>]*>", text, re.DOTALL):
        line = text.count("\n", 0, part.start()) + 1
        if part.group(0).startswith("<!--"):
            continue
        if part.group("script") is not None:
            offset = text.count("\n", 0, part.start("script"))
            texts += [(line_in + offset, found) for line_in, found in literal_texts(part.group("script"), True)]
        else:
            texts.append((line, part.group(0)))
    return texts


def json_values(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for item in value.values():
            yield from json_values(item)
    elif isinstance(value, list):
        for item in value:
            yield from json_values(item)


def json_texts(text):
    """[(line, text)] of the string values; the line is where the value's start is written."""
    texts = []
    for value in json_values(json.loads(text)):
        start = text.find(json.dumps(value[:24], ensure_ascii=False)[1:-1])
        texts.append((text.count("\n", 0, start) + 1 if start >= 0 else 1, value))
    return texts


def desktop_entry_texts(text):
    return [(number, line.split("=", 1)[1]) for number, line in enumerate(text.splitlines(), 1)
            if "=" in line and not line.lstrip().startswith("#")]


def file_texts(path, text):
    if path.endswith((".cpp", ".hpp", ".h")):
        return literal_texts(text)
    if path.endswith(".css"):
        return literal_texts(text, line_comments=False)
    if path.endswith(JAVASCRIPT):
        return literal_texts(text, javascript=True)
    if path.endswith(".html"):
        return html_texts(text)
    if path.endswith(".json"):
        try:
            return json_texts(text)
        except ValueError as error:
            raise ValueError(f"{path} is not JSON: {error}") from None
    if path.endswith(".desktop"):
        return desktop_entry_texts(text)
    if path.endswith(".md"):
        return list(enumerate(text.splitlines(), 1))
    return []


def scanned_files(root):
    for top in SCANNED_TOP_DIRECTORIES:
        for directory, subdirectories, files in os.walk(os.path.join(root, top)):
            subdirectories[:] = sorted(d for d in subdirectories if not d.startswith(".") and d not in TEST_DIRECTORIES)
            for name in sorted(files):
                if not TEST_FILE.search(name):
                    yield os.path.relpath(os.path.join(directory, name), root)


# ---- The check --------------------------------------------------------------------------------------

def findings(root, words):
    """[(file, line, text, [(Mac word, Linux word)])] of every text that holds a Mac word."""
    patterns = [(word_pattern(mac), mac, linux) for mac, linux in words]
    found = []
    for path in scanned_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            texts = file_texts(path, file.read())
        for line, text in texts:
            said = [(mac, linux) for pattern, mac, linux in patterns if pattern.search(text)]
            if said:
                found.append((path, line, text, said))
    return found


def check(root):
    """The failure messages; none when every text says the Linux words."""
    words, unseen = read_table(root)
    messages, used = [], set()
    for path, line, text, said in findings(root, words):
        exemption = next(((file, part) for file, part in unseen if file == path and part in text), None)
        if exemption:
            used.add(exemption)
            continue
        shown = json.dumps(text if len(text) <= 120 else text[:117] + "...", ensure_ascii=False)
        substitutions = "; ".join(f"`{mac}`: say {linux}" for mac, linux in said)
        messages.append(f"{path}:{line}: the text {shown} names the Mac ({substitutions})")
    if messages:
        messages.append(f"say the Linux words of {TABLE}; a text no person ever sees (a log line, a task name, "
                        f"what the model reads) goes under \"Texts no person sees\" there instead")
    for file, part in unseen:
        if (file, part) not in used:
            messages.append(f"{TABLE}: \"Texts no person sees\" lists `{part}` in {file}, but no text there holds "
                            f"it with a Mac word any more: remove the row")
    return messages


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
    try:
        messages = check(parser.parse_args().root)
    except (OSError, ValueError) as error:
        messages = [str(error)]
    print("\n".join(f"check_linux_words: {message}" for message in messages)
          or "check_linux_words: every text says the Linux words")
    return 1 if messages else 0


if __name__ == "__main__":
    sys.exit(main())
