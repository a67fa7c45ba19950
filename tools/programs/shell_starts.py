"""The programs a shell script starts: every word at a command position (after keywords, assignments and
redirections; not a builtin, not a function of the script, not a file of the tree or a variable), with
command substitutions read as scripts of their own. Quoted text (messages, trap commands, sed and awk
programs) only mentions programs: a known program at a command position inside it counts, nothing else.

  shell_starts(text, known) -> [(program, line, sure)]
"""

import re

from program_words import SHELL_BUILTINS, SHELL_KEYWORDS, mentions, program_name

OPERATORS = ("&&", "||", ";;", ";", "&", "|", "(", ")", "\n")
# A redirection: an optional descriptor (2, {name}) and < or >, its target in the same word or the next.
REDIRECTION = re.compile(r"^(?:\d+|\{\w+\})?(?:[<>]&?|>>|<<<|&>)(.*)$", re.DOTALL)
ASSIGNMENT = re.compile(r"^\w+(?:\[[^\]]*\])?\+?=")


class Word:
    def __init__(self, line):
        self.text = ""          # what it says with quotes removed
        self.dynamic = False    # it holds an expansion ($x, $(...)), so it names no fixed program
        self.quoted = False
        self.line = line


def shell_starts(text, known):
    functions = set(re.findall(r"^\s*(?:function\s+)?([\w-]+)\s*\(\)", text, re.MULTILINE))
    found = []
    scan(text, 0, known, functions, found)
    return found


def scan(text, first_line, known, functions, found):
    """Reads `text` (its first line is number first_line + 1) and adds what it starts to `found`."""
    commands = tokens(text, first_line, known, functions, found)
    for words in commands:
        command_words(words, known, functions, found)


def tokens(text, first_line, known, functions, found):
    """The simple commands of the text as word lists, case patterns and array values left out."""
    commands = [[]]
    position = 0
    line = first_line + 1
    heredocs = []
    case_depth = []      # for each open `case`: True while its pattern is being read
    word = None

    def end_word():
        nonlocal word
        if word is not None:
            commands[-1].append(word)
            word = None

    def end_command():
        end_word()
        if commands[-1]:
            commands.append([])

    while position < len(text):
        character = text[position]
        if word is None and character == "#" :
            newline = text.find("\n", position)
            position = len(text) if newline < 0 else newline
            continue
        if character == "\\" and position + 1 < len(text):
            if text[position + 1] == "\n":
                line += 1
            else:
                word = word or Word(line)
                word.text += text[position + 1]
            position += 2
            continue
        if character == "'":
            close = text.find("'", position + 1)
            close = len(text) if close < 0 else close
            body = text[position + 1:close]
            for name, offset in mentions(body, known):
                found.append((name, line + body.count("\n", 0, offset), False))
            word = word or Word(line)
            word.text += body
            word.quoted = True
            line += body.count("\n")
            position = close + 1
            continue
        if character == '"':
            close = closing_quote(text, position + 1)
            body = text[position + 1:close]
            word = word or Word(line)
            word.quoted = True
            word.text += expand_inside(body, line, known, functions, found, word)
            line += body.count("\n")
            position = close + 1
            continue
        if character == "$":
            end = expansion_end(text, position)
            inner = text[position:end]
            if inner.startswith("$(") and not inner.startswith("$(("):
                scan(inner[2:-1], line - 1, known, functions, found)
            word = word or Word(line)
            word.dynamic = True
            word.text += inner
            line += inner.count("\n")
            position = end
            continue
        if character == "`":
            close = text.find("`", position + 1)
            close = len(text) if close < 0 else close
            scan(text[position + 1:close], line - 1, known, functions, found)
            word = word or Word(line)
            word.dynamic = True
            line += text.count("\n", position, close)
            position = close + 1
            continue
        if character in " \t":
            end_word()
            position += 1
            continue
        if character == "<" and text.startswith("<<", position) and not text.startswith("<<<", position):
            match = re.match(r"<<-?\s*(['\"]?)(\w+)\1", text[position:])
            if match:
                heredocs.append((match.group(2), text[position + 2:position + 3] == "-"))
                position += match.end()
                end_word()
                continue
        operator = next((op for op in OPERATORS if text.startswith(op, position)), None)
        if operator == "(" and word is not None and ASSIGNMENT.match(word.text) and word.text.endswith("="):
            # An array value: data, not commands.
            close = array_end(text, position + 1)
            line += text.count("\n", position, close)
            word = None
            position = close + 1
            continue
        if operator == "(" and word is not None and text.startswith("()", position):
            functions.add(word.text)  # a function definition
            word = None
            position += 2
            continue
        if operator is None and character in "<>" and word is not None and re.fullmatch(r"\d+|\{\w+\}", word.text):
            word.text += character  # 2>file, {fd}>file
            position += 1
            continue
        if operator == "|" and case_depth and case_depth[-1]:
            end_word()  # between the alternatives of a case pattern
            position += 1
            continue
        if operator is not None:
            end_word()
            if operator == ")" and case_depth and case_depth[-1]:
                commands[-1] = []  # the pattern of a case branch
                case_depth[-1] = False
            else:
                pending = commands[-1]
                if pending and pending[0].text == "case" and not pending[0].quoted:
                    case_depth.append(True)
                    commands[-1] = []
                end_command()
            if operator == ";;" and case_depth:
                case_depth[-1] = True
            if operator == "\n":
                line += 1
                position += 1
                for delimiter, tabs in heredocs:
                    position, skipped = skip_heredoc(text, position, delimiter, tabs)
                    line += skipped
                heredocs = []
                continue
            position += len(operator)
            continue
        word = word or Word(line)
        word.text += character
        position += 1
        if case_depth and case_depth[-1] and word.text == "esac" and not commands[-1]:
            case_depth.pop()
            word = None
        if word is not None and word.text == "in" and commands[-1] and commands[-1][0].text == "case":
            case_depth.append(True)
            commands[-1] = []
            word = None
    end_command()
    return commands


def command_words(words, known, functions, found):
    """What one simple command starts: its command word and, for a wrapper, the word after `--`."""
    index = 0
    while index < len(words):
        word = words[index]
        text = word.text
        if not word.quoted and text in ("for", "select"):
            return  # the loop's variable and words
        if not word.quoted and text in SHELL_KEYWORDS:
            index += 1
            continue
        if not word.quoted and ASSIGNMENT.match(text):
            index += 1
            continue
        redirection = REDIRECTION.match(text) if not word.quoted else None
        if redirection:
            index += 1 if redirection.group(1) else 2
            continue
        break
    if index >= len(words):
        return
    word = words[index]
    rest = words[index + 1:]
    if not word.dynamic and word.text in ("exec", "command", "nohup", "env") and not word.quoted:
        if word.text == "command" and rest and rest[0].text.startswith("-"):
            return  # command -v NAME looks a program up
        while word.text == "env" and rest and ASSIGNMENT.match(rest[0].text):
            rest = rest[1:]
        command_words(rest, known, functions, found)
        return
    if not word.dynamic and word.text not in SHELL_BUILTINS and word.text not in functions:
        name = program_name(word.text)
        if name and not word.text.startswith("./"):
            found.append((name, word.line, True))
    for position, argument in enumerate(rest):
        if argument.text == "--" and not argument.quoted and position + 1 < len(rest):
            following = rest[position + 1]
            name = None if following.dynamic else program_name(following.text)
            if name and not following.text.startswith("-"):
                found.append((name, following.line, True))
        elif not argument.dynamic and not argument.quoted and argument.text in known:
            found.append((argument.text, argument.line, False))


def array_end(text, position):
    """The position of the `)` that closes an array value; comments and quotes inside are skipped."""
    while position < len(text) and text[position] != ")":
        if text[position] == "#" and (text[position - 1] in " \t\n"):
            newline = text.find("\n", position)
            position = len(text) if newline < 0 else newline
        elif text[position] == "'":
            position = text.find("'", position + 1) + 1 or len(text)
        elif text[position] == '"':
            position = closing_quote(text, position + 1) + 1
        else:
            position += 1
    return position


def closing_quote(text, position):
    while position < len(text):
        if text[position] == "\\":
            position += 2
            continue
        if text[position] == '"':
            return position
        if text[position] == "$":
            position = expansion_end(text, position)
            continue
        if text[position] == "`":
            close = text.find("`", position + 1)
            position = len(text) if close < 0 else close + 1
            continue
        position += 1
    return len(text)


def expansion_end(text, position):
    """The end of the expansion at `position` ($name, ${...}, $(...), $((...)))."""
    if text.startswith("$(", position) or text.startswith("${", position):
        opening, closing = text[position + 1], ")" if text[position + 1] == "(" else "}"
        depth = 0
        index = position + 1
        while index < len(text):
            if text[index] == "\\":
                index += 2
                continue
            if text[index] == "'" and opening == "(":
                close = text.find("'", index + 1)
                index = len(text) if close < 0 else close + 1
                continue
            if text[index] == '"':
                index = closing_quote(text, index + 1) + 1
                continue
            if text[index] == opening:
                depth += 1
            elif text[index] == closing:
                depth -= 1
                if depth == 0:
                    return index + 1
            index += 1
        return len(text)
    match = re.match(r"\$(?:\w+|[@*#?$!0-9-])", text[position:])
    return position + (match.end() if match else 1)


def expand_inside(body, line, known, functions, found, word):
    """The text of a double-quoted part; its command substitutions are scanned as scripts."""
    plain = []
    position = 0
    while position < len(body):
        if body[position] == "\\":
            plain.append(body[position + 1:position + 2])
            position += 2
            continue
        if body[position] == "$":
            end = expansion_end(body, position)
            inner = body[position:end]
            if inner.startswith("$(") and not inner.startswith("$(("):
                scan(inner[2:-1], line - 1 + body.count("\n", 0, position), known, functions, found)
            word.dynamic = True
            plain.append(inner)
            position = end
            continue
        plain.append(body[position])
        position += 1
    text = "".join(plain)
    for name, offset in mentions(text, known):
        found.append((name, line + text.count("\n", 0, offset), False))
    return text


def skip_heredoc(text, position, delimiter, tabs):
    """The position after the here-document starting at `position`, and the lines it spans."""
    lines = 0
    while position < len(text):
        newline = text.find("\n", position)
        end = len(text) if newline < 0 else newline
        content = text[position:end]
        lines += 1
        position = end + 1
        if (content.lstrip("\t") if tabs else content) == delimiter:
            break
    return position, lines
