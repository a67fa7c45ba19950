"""What names a program in a command line: a system program's path, a command word, and where one stands."""

import re

# An absolute path of a system program; the name is the last part.
PROGRAM_PATH = re.compile(r"(?<![\w.~/-])/(?:usr/(?:local/)?)?(?:s?bin|libexec)/([\w.+-]+)")
NAME = r"[A-Za-z_][\w.+-]*"
# A command word inside a command line, followed by its arguments: at the start, after a shell
# separator, after `exec`, after an environment assignment, or after the `--` of a wrapper
# (dbus-run-session -- xvfb-run ...).
COMMAND_POSITION = re.compile(r"(?:^|[;|&(`]|\$\(|\s--\s|\b\w+=\S*\s)\s*(?:exec\s+)?(" + NAME + r")(?=[ \t])")

SHELL_KEYWORDS = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until", "for", "in", "case",
                  "esac", "function", "select", "time", "!", "{", "}", "[[", "]]", "coproc"}
SHELL_BUILTINS = {"echo", "printf", "cd", "export", "local", "set", "unset", "trap", "return", "shift", "read",
                  "test", "[", "true", "false", "exit", "wait", "eval", "source", ".", ":", "declare", "typeset",
                  "let", "readonly", "type", "hash", "ulimit", "umask", "getopts", "kill", "pwd", "alias",
                  "unalias", "bg", "fg", "jobs", "times", "shopt", "mapfile", "readarray", "break", "continue",
                  "builtin", "caller", "disown", "enable", "popd", "pushd", "dirs", "suspend", "logout"}


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def program_name(word):
    """The program a command word names: the last part of an absolute path, a bare name as it is; None
    for a relative path (a file of the tree) or a word that is no program name."""
    if word.startswith("/"):
        match = PROGRAM_PATH.fullmatch(word)
        return match.group(1) if match else None
    return word if re.fullmatch(NAME, word) else None


def mentions(text, known):
    """(program, offset) of every path of a known program and every known program at a command position."""
    for match in PROGRAM_PATH.finditer(text):
        if match.group(1) in known:
            yield match.group(1), match.start()
    for match in COMMAND_POSITION.finditer(text):
        if match.group(1) in known:
            yield match.group(1), match.start(1)
