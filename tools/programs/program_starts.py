"""Finds the programs a source tree starts by a fixed path or a fixed name.

A start is either sure (the program is named where a process is started: the path handed to a spawn
call, the first word of a command given to system() or to a shell, a CMake COMMAND, a find_program name)
or a mention: a path like /usr/bin/NAME or a command word inside a string. A mention counts only for a
program the table knows, so test data such as "/usr/bin/other" passed to no spawn call is never taken for
a program to install, while every use of a known program is still seen.

  starts(root, known) -> [Start]   every start in the tree's C++, shell, CMake, Python and JavaScript files
"""

import bisect
import collections
import os
import re

from program_words import PROGRAM_PATH, line_of, mentions, program_name
from shell_starts import shell_starts

Start = collections.namedtuple("Start", "program path line sure")

SKIPPED_DIRECTORIES = {"build", "node_modules", ".git"}
C_FAMILY = (".cpp", ".hpp", ".h", ".c", ".cc")
JAVASCRIPT = (".js", ".mjs", ".cjs")

# Calls that start what their arguments name (C++, Python, JavaScript): a path literal anywhere inside
# their parentheses is a sure start.
START_CALL = re.compile(r"(?:^|[.:])(?:\w*[Ss]pawn\w*|ExecutableFile|run\w*|system|popen|exec[lv]\w*|execveat|execFile\w*|"
                        r"g_subprocess_new\w*|Popen|check_output|check_call)$")
# Calls whose first string argument is a command line or a program searched on PATH: its first word is a
# sure start even without a path.
COMMAND_LINE_CALL = re.compile(r"(?:(?:^|^std::|^::|^os\.)(?:system|popen)|(?:^|[.:])(?:execlp|execvp\w*|posix_spawnp|g_spawn_command_line_\w+|"
                               r"g_subprocess_new\w*|execFile\w*|execSync|exec|check_output|check_call|Popen))$")

STATEMENT_MARK = re.compile(r"[();]")


def starts(root, known):
    """Every start in the tree under `root`; `known` is the set of programs the table names."""
    found = []
    targets = cmake_targets(root)
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            text = file.read()
        kind = file_kind(path, text)
        if kind == "shell":
            found += [Start(program, path, line, sure) for program, line, sure in shell_starts(text, known)]
        elif kind == "cmake":
            found += [Start(program, path, line, sure) for program, line, sure in cmake_starts(text, known, targets)]
        elif kind:
            found += [Start(program, path, line, sure) for program, line, sure in code_starts(text, kind, known)]
    return found


def source_files(root):
    for directory, subdirectories, files in os.walk(root):
        subdirectories[:] = sorted(d for d in subdirectories if d not in SKIPPED_DIRECTORIES)
        for name in sorted(files):
            yield os.path.relpath(os.path.join(directory, name), root)


def file_kind(path, text):
    name = os.path.basename(path)
    if name.endswith(C_FAMILY):
        return "c"
    if name.endswith(".py"):
        return "python"
    if name.endswith(JAVASCRIPT):
        return "javascript"
    if name == "CMakeLists.txt" or name.endswith(".cmake"):
        return "cmake"
    if name.endswith(".sh") or re.match(r"#!\s*\S*/(?:env\s+)?(?:ba)?sh\b", text):
        return "shell"
    return None


# ---- C++, Python, JavaScript ---------------------------------------------------------------------------

LITERAL_PATTERNS = {
    "c": r'//[^\n]*|/\*.*?\*/|(?P<raw>R"(?P<delimiter>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delimiter)")'
         r'|"(?P<body>(?:\\.|[^"\\\n])*)"|\'(?:\\.|[^\'\\\n])*\'',
    "javascript": r'//[^\n]*|/\*.*?\*/|"(?P<body>(?:\\.|[^"\\\n])*)"|\'(?P<body2>(?:\\.|[^\'\\\n])*)\''
                  r'|`(?P<body3>(?:\\.|[^`\\])*)`',
    "python": r'#[^\n]*|[rRbBuUfF]{0,2}(?:"""(?P<body>.*?)"""|\'\'\'(?P<body2>.*?)\'\'\''
              r'|"(?P<body3>(?:\\.|[^"\\\n])*)"|\'(?P<body4>(?:\\.|[^\'\\\n])*)\')',
}


def literals_and_code(text, kind):
    """([(offset, content)] of the string literals, the code with every comment and literal blanked)."""
    found = []
    pieces = []
    last = 0
    for match in re.finditer(LITERAL_PATTERNS[kind], text, re.DOTALL):
        body_group = next((name for name in ("rawbody", "body", "body2", "body3", "body4")
                           if name in match.re.groupindex and match.group(name) is not None), None)
        if body_group is not None:
            found.append((match.start(body_group), match.group(body_group)))
        pieces.append(text[last:match.start()])
        # A literal leaves a mark, so a literal after another (adjacent ones join) is not the first argument.
        pieces.append(re.sub(r"[^\n]", '"' if body_group else " ", match.group(0)))
        last = match.end()
    pieces.append(text[last:])
    return found, "".join(pieces)


def enclosing_calls(code, marks, offset, limit=3000):
    """The names of the calls whose parentheses hold `offset`, innermost first, within the statement;
    `marks` are the sorted positions of the code's parentheses and semicolons."""
    names = []
    depth = 0
    index = bisect.bisect_left(marks, offset) - 1
    while index >= 0 and marks[index] >= offset - limit:
        mark = marks[index]
        index -= 1
        character = code[mark]
        if character == ")":
            depth += 1
        elif character == ";":
            if depth == 0:
                break
        elif depth == 0:
            names.append(callee_before(code, mark))
        else:
            depth -= 1
    return names


def callee_before(code, parenthesis):
    """The name written before an opening parenthesis (a template argument list skipped); empty for none."""
    end = skip_space_back(code, parenthesis)
    if end and code[end - 1] == ">":
        opening = code.rfind("<", max(0, end - 200), end)
        end = skip_space_back(code, opening) if opening >= 0 else end
    start = end
    while start > 0 and (code[start - 1].isalnum() or code[start - 1] in "_.:"):
        start -= 1
    return code[start:end]


def skip_space_back(code, end):
    while end > 0 and code[end - 1].isspace():
        end -= 1
    return end


def first_literal_of_call(code, offset):
    """Whether no other argument stands between the call's opening parenthesis (or the flags before a
    g_subprocess_new argv) and this literal: the literal is the command."""
    before = code[max(0, offset - 200):offset].rstrip()
    return before.endswith("(") or before.endswith("{") or re.search(r"(&error|&\w+)\s*,$", before) is not None


def code_starts(text, kind, known):
    literals, code = literals_and_code(text, kind)
    marks = [match.start() for match in STATEMENT_MARK.finditer(code)]
    for offset, content in literals:
        calls = enclosing_calls(code, marks, offset - 1)
        in_start_call = any(START_CALL.search(name) for name in calls)
        named = [name for name in calls if name]  # a grouping parenthesis has no name
        command_line = (named and COMMAND_LINE_CALL.search(named[0]) and first_literal_of_call(code, offset - 1)) or \
            re.search(r"\{\s*const_cast<\s*g?char\s*\*\s*>\s*\(\s*$", code[max(0, offset - 80):offset - 1])
        sure = set()
        if command_line:
            word = content.strip().split(None, 1)[0] if content.strip() else ""
            word = re.sub(r"^(\w+=\S*\s+)+", "", word)
            name = program_name(word)
            if name:
                sure.add(name)
                yield name, line_of(text, offset), True
        if in_start_call:
            for match in PROGRAM_PATH.finditer(content):
                if match.group(1) not in sure:
                    sure.add(match.group(1))
                    yield match.group(1), line_of(text, offset + match.start()), True
        for name, position in mentions(content, known):
            if name not in sure:
                yield name, line_of(text, offset + position), False


# ---- CMake ---------------------------------------------------------------------------------------------

def cmake_targets(root):
    """The executables the tree's CMake files declare: a COMMAND may name one instead of a program."""
    names = set()
    for path in source_files(root):
        if file_kind(path, "") == "cmake":
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
                names.update(re.findall(r"\b(?:add_executable|ct_test_program|ct_test_executable|ct_tests)\(\s*([\w-]+)",
                                        file.read()))
    return names | {name + "_tests" for name in names}


def cmake_starts(text, known, targets):
    code = re.sub(r"#\[(=*)\[.*?\]\1\]|#[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.DOTALL)
    for match in re.finditer(r"\bCOMMAND\s+([^\s()\"$]+)(?=[\s)])", code):
        word = match.group(1)
        name = program_name(word)
        if name and name not in targets and not name.startswith(("Python3::", "CMAKE")):
            yield name, line_of(text, match.start(1)), True
    for match in re.finditer(r"\bfind_program\(\s*\w+\s+((?:NAMES\s+)?[^)]*)\)", code):
        names = match.group(1).split()
        if names and names[0] == "NAMES":
            names = names[1:]
        for name in names:
            if re.fullmatch(r"[A-Z_]+", name):
                break  # PATHS, NO_DEFAULT_PATH, REQUIRED, ...
            yield name, line_of(text, match.start(1)), True
    # The programs a wrapper runs: COMMAND dbus-run-session -- xvfb-run ...
    for match in re.finditer(r"\bCOMMAND\b[^)]*", code):
        for word_match in re.finditer(r"(?<=\s)([\w.+-]+)(?=[\s)])", match.group(0)):
            if word_match.group(1) in known:
                yield word_match.group(1), line_of(text, match.start() + word_match.start()), False
    for match in re.finditer(r'"((?:\\.|[^"\\])*)"|\[(=*)\[(.*?)\]\2\]', code, re.DOTALL):
        content, start = (match.group(1), match.start(1)) if match.group(1) is not None else (match.group(3), match.start(3))
        for name, position in mentions(content, known):
            yield name, line_of(text, start + position), False
