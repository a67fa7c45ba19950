"""The size rules: lines of a header and data members of a class.

The class reader is a plain scanner, not a C++ parser: it strips comments and string literals, finds
`class`/`struct` bodies and splits each into the declarations at the body's own depth (a `;` inside
parentheses or template arguments does not end one). A declaration is a data member when it declares
no function (no parameter list before `=` or `{`) and is not `static`, a type, an alias, a friend or an
access label (a nested type's forward declaration is a type); `int a, b;` counts two. A class written out
of its enclosing one (`struct Outer::Inner {`) goes by its qualified name. What it does not see: members
declared by a macro (a statement that starts with an upper-case macro call is skipped whole), bodies
selected by the preprocessor, and the members a base class brings.

A struct marked as a record, by a comment directly above it whose first line begins with `// A record:`
and says what it records, counts against the limit like any class. It must be a plain aggregate (only
public data members, no constructors, no member functions but defaulted comparison operators, no
private, protected or virtual bases); `records` says why a marked one is not.
"""

import re

HEADER_LINE_LIMIT = 300
DATA_MEMBER_LIMIT = 15


def header_lines(text):
    return text.count("\n")


def _blanked(replacement):
    """A substitution that keeps the line breaks of what it replaces, so lines keep their numbers."""
    return lambda match: replacement + "\n" * match.group(0).count("\n")


def strip_comments_and_strings(text):
    text = re.sub(r"//[^\n]*|/\*.*?\*/", _blanked(" "), text, flags=re.DOTALL)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', _blanked('""'), text, flags=re.DOTALL)
    text = re.sub(r'"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', '""', text)
    # Preprocessor lines (a macro's definition is not a class body).
    return re.sub(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", _blanked(" "), text, flags=re.MULTILINE)


CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:alignas\s*\([^)]*\)\s*)?(\w+(?:::\w+)*)"
                        r"(?:\s+final)?\s*(?::([^;{()]*))?\{")
# Declarations that are no member of an object: aliases, friends, nested types and their forward
# declarations, macro calls.
NOT_A_MEMBER = re.compile(r"(using|friend|typedef|static_assert|enum|union)\b|(class|struct)\s+\w+\s*(final\s*)?([:{]|$)"
                          r"|template\s*<[^>]*>\s*(class|struct)\b|[A-Z][A-Z0-9_]+\s*\(")
STATIC = re.compile(r"(\w+\s+)*static\b")
ACCESS = re.compile(r"\b(public|private|protected)\s*:(?!:)")


def _without_template_arguments(declaration):
    previous = None
    while previous != declaration:
        previous = declaration
        declaration = re.sub(r"<[^<>;{}]*>", " ", declaration)
    return declaration


def _declarations(text, start):
    """The declarations at the depth of the body opening at start, and where the body ends."""
    depth, parentheses, position = 1, 0, start
    declarations, current = [], []
    while position < len(text) and depth > 0:
        character = text[position]
        if character == "{":
            if depth == 1:
                current.append("{")
            depth += 1
        elif character == "}":
            depth -= 1
            if depth == 1:
                # a function body or a nested type ends a declaration when no ';' follows
                rest = text[position + 1:position + 80].lstrip()
                if not rest.startswith((";", ",", ")")):
                    declarations.append("".join(current))
                    current = []
        elif depth == 1:
            if character == "(":
                parentheses += 1
            elif character == ")":
                parentheses -= 1
            if character == ";" and parentheses <= 0:
                declarations.append("".join(current))
                current, parentheses = [], 0
            else:
                current.append(character)
        position += 1
    return declarations, position


def _members(declaration):
    """(member functions, data members) one declaration of a class body declares."""
    declaration = ACCESS.sub("", declaration).strip()
    if not declaration or NOT_A_MEMBER.match(declaration):
        return 0, 0
    declaration = _without_template_arguments(declaration)
    declarator = re.split(r"[={]", declaration, maxsplit=1)[0]
    if "(" in declarator or "~" in declarator or re.search(r"\boperator\b", declarator):
        return 1, 0
    if STATIC.match(declaration):
        return 0, 0
    # `int a, b` declares two; an initializer's commas are inside its braces or parentheses.
    top_level = re.sub(r"\{[^{}]*\}|\([^()]*\)", "", declaration)
    return 0, top_level.count(",") + 1


def _bodies(text):
    """(head, declarations, line) of every class or struct body of a stripped text over one line."""
    for head in CLASS_HEAD.finditer(text):
        declarations, end = _declarations(text, head.end())
        if text[head.end():end].count("\n") == 0:
            continue  # a one-line tag or empty body
        yield head, declarations, text.count("\n", 0, head.start()) + 1


def classes(text):
    """[(name, member functions, data members, line)] of every class or struct body of a source text."""
    found = []
    for head, declarations, line in _bodies(strip_comments_and_strings(text)):
        counts = [_members(declaration) for declaration in declarations]
        found.append((head.group(2), sum(functions for functions, _ in counts), sum(data for _, data in counts),
                      line))
    return found


RECORD_MARKER = "// A record:"
DEFAULTED_COMPARISON = re.compile(r"\boperator\s*(==|!=|<=>|<=|>=|<|>)\s*\(.*=\s*default\s*$", re.DOTALL)


def _marker_above(lines, line):
    """The marker comment directly above the 1-based line, or None: the comment block ending right
    above it, when its first line begins with the marker."""
    first = line
    while first > 1 and lines[first - 2].lstrip().startswith("//"):
        first -= 1
    block = [text.strip() for text in lines[first - 1:line - 1]]
    if not block or not block[0].startswith(RECORD_MARKER):
        return None
    return " ".join([block[0][len(RECORD_MARKER):]] + [text[2:] for text in block[1:]]).strip()


def _declaration_problems(name, declaration):
    """Why one declaration of a marked struct keeps it from being a plain aggregate."""
    problems = [f"{label.group(1)} members" for label in ACCESS.finditer(declaration) if label.group(1) != "public"]
    declaration = ACCESS.sub("", declaration).strip()
    if not declaration or DEFAULTED_COMPARISON.search(declaration):
        return problems
    if re.match(r"friend\b", declaration):
        return problems + ["a friend other than a defaulted comparison"]
    if NOT_A_MEMBER.match(declaration):
        return problems
    declaration = _without_template_arguments(declaration)
    operator = re.search(r"\boperator\s*(\(\)|[^\s(]+)\s*\(", declaration)
    called = re.search(r"(~?\s*\w+)\s*\(", re.split(r"[={]", declaration, maxsplit=1)[0])
    if operator is None and called is None:
        return problems
    function = "operator" + operator.group(1) if operator else re.sub(r"\s+", "", called.group(1))
    name = name.split("::")[-1]
    if function == name:
        return problems + ["a constructor"]
    if function == "~" + name:
        return problems + ["a destructor"]
    return problems + [f"the member function `{function}`"]


def records(text):
    """[(name, line, what it records, why it is no plain aggregate or None)] of every struct or class
    marked as a record."""
    lines = text.split("\n")
    found = []
    for head, declarations, line in _bodies(strip_comments_and_strings(text)):
        recorded = _marker_above(lines, line)
        if recorded is None:
            continue
        keyword, name, bases = head.group(1), head.group(2), head.group(3) or ""
        problems = [] if recorded else ["a marker that does not say what it records"]
        if keyword == "class":
            problems.append("the keyword `class` (a record is a struct, its members public)")
        if re.search(r"\bvirtual\b", bases):
            problems.append("a virtual base")
        if re.search(r"\b(private|protected)\b", bases):
            problems.append("a private or protected base")
        for declaration in declarations:
            problems += _declaration_problems(name, declaration)
        found.append((name, line, recorded, "; ".join(dict.fromkeys(problems)) or None))
    return found
