#!/usr/bin/env python3
"""Checks the include lines of every .cpp/.hpp against the layer rules of docs/architecture.md ("Layers").

  check_layers.py [--root DIR]            check; fails on a violation the baseline does not list, and on a
                                          baseline entry that no longer occurs
  check_layers.py --figures               print the figures (violations, folder pairs importing each other,
                                          largest headers and classes, files including the bus header)
  check_layers.py --prune-baseline        drop the baseline entries that no longer occur (never adds one)

A violation is one `source directory -> included directory` pair, so moving a file inside its directory
or adding one more include of an already listed pair changes nothing; the baseline lists today's pairs,
one a line, and only ever shrinks.
"""

import argparse
import collections
import os
import re
import sys

# ---- The rules -------------------------------------------------------------------------------------
# The application's layers, lowest first. A unit is a directory prefix (the longest one that matches a
# path decides). A unit may include its own files and those of every unit on a lower line; units on the
# same line are siblings and include none of each other.
APPLICATION_LAYERS = [
    ["foundation"],
    ["platform"],
    # The libraries several programs share; each declares its users (LIBRARY_USERS below).
    ["libs"],
    # Feature groups that name only foundation and platform types.
    ["app/companion", "app/windows", "app/browser_integration", "app/computer_use/program_tool"],
    # The application's shared vocabulary: theme, language, settings values, shortcuts, turn and
    # permission values.
    ["app/shared_values"],
    # The companion's vocabulary: identities, surfaces, the attachment gate, target-window work and the
    # thread-window binding records; then the binding store and our own windows' classification.
    ["app/companion/model"],
    ["app/companion/bindings", "app/companion/owned_windows"],
    # The models the service offers, and the feedback, telemetry and agent tool records.
    ["app/model_catalog", "app/feedback_telemetry", "app/agent_tools"],
    ["app/home_settings"],
    # The companion over the settings: activation registry, surface model, desktop policy and access,
    # mascot targets and the mascot overlay's view; then the overlay presenter's interface (directives
    # aimed at a presentation target); then the panels and the presentation coordinator, then the mascot's
    # presentation.
    ["app/companion/registry", "app/companion/surface", "app/companion/desktop",
     "app/companion/mascot_target_resolution", "app/companion/mascot_overlay/view"],
    ["app/companion/mascot_overlay/presenting"],
    ["app/companion/panels", "app/companion/presentation"],
    ["app/companion/mascot_presentation"],
    ["app/agent_runtime"],
    # The answer shapes the agent's own tools share: the bus's tool response as one JSON object.
    ["app/agent_tools/tool_answers"],
    ["app/account"],
    # The computer-use stack: its model-service records name the account's.
    ["app/computer_use"],
    # The agent's own tools that answer the runtime's calls: they implement the bus's dispatching and
    # read the account's tool records; the PNG recompression fails with the account's image failures.
    ["app/agent_tools/watch", "app/agent_tools/web_research", "app/agent_tools/companion_successor",
     "app/agent_tools/image_generation/png_stream", "app/agent_tools/image_generation/tool"],
    # The image tools' reference preparation (over the PNG recompression) and their transfer.
    ["app/agent_tools/image_generation/references", "app/agent_tools/image_generation/transport"],
    # The image executor: the references prepared, the request sent and the answer kept or saved.
    ["app/agent_tools/image_generation/executor"],
    # The agent runtime composed over the account services, the relay and the tools.
    ["app/runtime_composition"],
    # The extension settings: requests through the composed runtime, failures that carry the bus's.
    ["app/agent_tools/extensions"],
    ["app/conversation"],
    # The companion's hosts show conversations; its header, activation and entry points sit above them.
    ["app/companion/hosts"],
    ["app/companion/header"],
    ["app/companion/activation"],
    ["app/companion/entry_points"],
    # The home window's views and models: the conversation's pieces it shows, below the application.
    ["app/home"],
    # The settings window: its pages bind the settings, extension and memory handles and show the
    # conversation's shared styles and the home window's models.
    ["app/settings_window"],
    ["app/shell"],
]

# Programs beside the application: each includes foundation, platform and the libraries that name it as a
# user, never app/ nor each other.
HELPER_PROGRAMS = ["relay", "signin", "workers", "browser_provider", "native_host", "lifecycle_helper"]

# Outside parties' stand-ins speak their party's protocol from its own description, not through our code.
STAND_INS = "stand_ins"
# A stand-in of one of our own programs answers as that program does: it reads the program's protocol
# through the program's own code (stand-in directory -> the program directories it may include).
OWN_PROGRAM_STAND_INS = {"stand_ins/responses_relay": ["relay/control"]}

# Whole-program tests, benchmarks and fuzz targets may include any production code, test helpers and
# stand-ins; nothing includes them.
WHOLE_PROGRAM_TESTS = ["tests", "bench", "fuzz", "conversation_page"]

# Build tools may include any production code (the package staging step reuses the package's verifier);
# nothing outside tools/ includes them.
BUILD_TOOLS = "tools"

# Test code: test files, figure programs, shared test headers, fixtures, test support and clients, and
# the stand-ins. It may include what its unit's production code may, plus test code of those units, plus
# stand-ins. Production code never includes it.
TEST_CODE = re.compile(r"(_test\.cpp$|_figures\.cpp$|_fixture\.hpp$|_test(_\w+)?\.hpp$"
                       r"|(^|/)(testing|tests|gtk_tests|launch_figures|stand_ins)/)")
# Test headers whose names do not say so.
TEST_HEADERS = {"platform/keychain/private_secret_service.hpp"}

# A library of libs/ is a folder whose CMakeLists.txt declares its users, `ct_library_users(<prefix>...)`:
# only code under one of those prefixes (a program, a folder of the application, another library) includes
# it, besides the library itself, build tools and whole-program tests.
LIBRARIES = "libs"
LIBRARY_USERS = re.compile(r"^\s*ct_library_users\(([^)]*)\)", re.MULTILINE)

BUS_HEADER = "app/agent_runtime/bus/agent_runtime_bus.hpp"
SCANNED_TOP_DIRECTORIES = sorted(
    {unit.split("/")[0] for line in APPLICATION_LAYERS for unit in line}
    | set(HELPER_PROGRAMS) | {STAND_INS, BUILD_TOOLS} | set(WHOLE_PROGRAM_TESTS))
BASELINE = "tools/layers/baseline.txt"

# ---- Units -----------------------------------------------------------------------------------------
RANK = {unit: rank for rank, line in enumerate(APPLICATION_LAYERS) for unit in line}
UNIT_PREFIXES = sorted(list(RANK) + HELPER_PROGRAMS + [STAND_INS, BUILD_TOOLS] + WHOLE_PROGRAM_TESTS,
                       key=len, reverse=True)
# An application group not named above is a unit of its own (its top directory) on no line: every
# include from it and into it is reported until it is given a line.
UNKNOWN = "?"


def unit_of(path):
    for prefix in UNIT_PREFIXES:
        if path == prefix or path.startswith(prefix + "/"):
            return prefix
    parts = path.split("/")
    if parts[0] == "app" and len(parts) > 2:
        return "app/" + parts[1]
    return parts[0]


def is_test_code(path):
    return path in TEST_HEADERS or bool(TEST_CODE.search(path))


def production_may_include(source_unit, target_unit):
    """Whether production code of source_unit may include production code of target_unit."""
    if source_unit == target_unit:
        return True
    if source_unit in RANK:
        return target_unit in RANK and RANK[target_unit] < RANK[source_unit]
    if source_unit in HELPER_PROGRAMS or source_unit == STAND_INS:
        return target_unit in ("foundation", "platform")
    if source_unit == BUILD_TOOLS or source_unit in WHOLE_PROGRAM_TESTS:
        return target_unit in RANK or target_unit in HELPER_PROGRAMS
    return False


def within(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def library_of(path, libraries):
    """The declared library folder holding path, or None."""
    folders = [folder for folder in libraries if within(path, folder)]
    return max(folders, key=len) if folders else None


def library_rule_broken(source, target, libraries):
    """The rule an include of a libs/ file breaks, or None."""
    library = library_of(target, libraries)
    if library is None:
        return "a folder of libs/ declares no users (ct_library_users in its CMakeLists.txt)"
    source_unit = unit_of(source)
    if source_unit == BUILD_TOOLS or source_unit in WHOLE_PROGRAM_TESTS or within(source, library):
        return None
    if any(within(source, user) for user in libraries[library]):
        return None
    return f"{library} does not name this folder among its users"


def rule_broken(source, target, libraries=None):
    """The rule an include of target from source breaks, or None. `libraries`: {folder: [user prefixes]}."""
    source_unit, target_unit = unit_of(source), unit_of(target)
    source_is_test = is_test_code(source) or source_unit in WHOLE_PROGRAM_TESTS
    if target_unit in WHOLE_PROGRAM_TESTS and source_unit != target_unit:
        return "nothing includes whole-program tests"
    if target_unit == BUILD_TOOLS and source_unit != BUILD_TOOLS:
        return "nothing outside tools/ includes a build tool"
    if is_test_code(target) and not source_is_test:
        return "production code includes test code"
    if target_unit == STAND_INS:
        if source_is_test or source_unit == STAND_INS:
            return None
        return "production code includes a stand-in"
    if target_unit == LIBRARIES:
        return library_rule_broken(source, target, libraries or {})
    if production_may_include(source_unit, target_unit):
        return None
    if any(source.startswith(stand_in + "/") and any(target.startswith(program + "/") for program in programs)
           for stand_in, programs in OWN_PROGRAM_STAND_INS.items()):
        return None
    if source_unit in HELPER_PROGRAMS or source_unit == STAND_INS:
        if target_unit.startswith("app"):
            return "a helper program or stand-in includes app/"
        return "a helper program or stand-in includes another program"
    if target_unit in HELPER_PROGRAMS:
        return "the application includes a helper program"
    return "an include runs up the layers or between siblings"


# ---- Reading the tree ------------------------------------------------------------------------------
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def source_files(root):
    for top in SCANNED_TOP_DIRECTORIES:
        base = os.path.join(root, top)
        for directory, subdirectories, files in os.walk(base):
            subdirectories[:] = sorted(d for d in subdirectories
                                       if not d.startswith(".") and d not in ("node_modules", "build"))
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def read_includes(root):
    """{file: [included paths]} of every source file, includes as written (root-relative)."""
    includes = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            text = file.read()
        includes[path] = INCLUDE.findall(text)
    return includes


def read_libraries(root):
    """{library folder: [user prefixes]} from the CMakeLists.txt files under libs/."""
    libraries = {}
    for directory, subdirectories, files in os.walk(os.path.join(root, LIBRARIES)):
        subdirectories.sort()
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as file:
            declared = LIBRARY_USERS.search(file.read())
        if declared:
            libraries[os.path.relpath(directory, root)] = declared.group(1).split()
    return libraries


def violations(includes, libraries=None):
    """{(source directory, included directory): (rule, [example lines])}"""
    found = {}
    for source, targets in includes.items():
        for target in targets:
            rule = rule_broken(source, target, libraries)
            if rule is None:
                continue
            key = (os.path.dirname(source), os.path.dirname(target))
            found.setdefault(key, (rule, []))[1].append(f"{source}: {target}")
    return found


def baseline_line(pair):
    return f"{pair[0]} -> {pair[1]}"


def read_baseline(root):
    with open(os.path.join(root, BASELINE), encoding="utf-8") as file:
        return [line.strip() for line in file if line.strip() and not line.startswith("#")]


def baseline_header(root):
    with open(os.path.join(root, BASELINE), encoding="utf-8") as file:
        return [line.rstrip("\n") for line in file if line.startswith("#")]


# ---- Figures ---------------------------------------------------------------------------------------
def mutual_pairs(includes):
    """Unit pairs whose production code includes each other (tests may use stand-ins that use platform)."""
    counts = collections.Counter()
    for source, targets in includes.items():
        if is_test_code(source) or unit_of(source) in WHOLE_PROGRAM_TESTS:
            continue
        for target in targets:
            a, b = unit_of(source), unit_of(target)
            if a != b:
                counts[(a, b)] += 1
    return sorted(((a, b, n, counts[(b, a)]) for (a, b), n in counts.items()
                   if a < b and (b, a) in counts), key=lambda pair: -(pair[2] + pair[3]))


def strip_comments_and_strings(text):
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.DOTALL)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.DOTALL)
    return re.sub(r'"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', '""', text)


CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)(?:\s+final)?\s*(?::[^;{()]*)?\{")


def classes(text):
    """[(name, member functions, data members)] of the class bodies in a header: the declarations at
    the body's own depth, a member function being one whose declarator has a parameter list before any
    `=` or `{` (approximate: no preprocessing, no templates resolved)."""
    text = strip_comments_and_strings(text)
    result = []
    for head in CLASS_HEAD.finditer(text):
        depth, position, start = 1, head.end(), head.end()
        statements, current = [], []
        while position < len(text) and depth > 0:
            character = text[position]
            if character == "{":
                if depth == 1:
                    current.append("{")
                depth += 1
            elif character == "}":
                depth -= 1
                if depth == 1:
                    # a function body or a braced initializer ends a declaration when no ';' follows
                    rest = text[position + 1:position + 80].lstrip()
                    if not rest.startswith((";", ",", ")")):
                        statements.append("".join(current))
                        current = []
            elif depth == 1:
                if character == ";":
                    statements.append("".join(current))
                    current = []
                else:
                    current.append(character)
            position += 1
        functions = data = 0
        for statement in statements:
            statement = re.sub(r"^\s*(public|private|protected)\s*:", "", statement.strip()).strip()
            statement = re.sub(r"\b(public|private|protected)\s*:", "", statement).strip()
            if not statement or re.match(r"(using|friend|typedef|static_assert|template\s*<[^>]*>\s*"
                                         r"(class|struct)|enum|class|struct|union)\b", statement):
                continue
            declarator = re.split(r"[={]", statement, maxsplit=1)[0]
            if "(" in declarator and not statement.startswith("FOUNDATION_"):
                functions += 1
            elif "(" not in declarator:
                data += 1
        if text[start:position].count("\n") > 0:
            result.append((head.group(2), functions, data))
    return result


def including_closure(includes, header):
    """Files that include header directly, and through other headers."""
    direct = {f for f, targets in includes.items() if header in targets}
    reached, frontier = set(direct), [f for f in direct if f.endswith(".hpp")]
    while frontier:
        current = frontier.pop()
        for f, targets in includes.items():
            if current in targets and f not in reached:
                reached.add(f)
                if f.endswith(".hpp"):
                    frontier.append(f)
    return direct, reached


def print_figures(root, includes, found):
    lines = sum(len(examples) for _, examples in found.values())
    by_rule = collections.Counter()
    for rule, examples in found.values():
        by_rule[rule] += len(examples)
    print(f"layer violations: {len(found)} directory pairs, {lines} include lines")
    for rule, n in by_rule.most_common():
        print(f"  {n:5}  {rule}")
    pairs = mutual_pairs(includes)
    print(f"unit pairs whose production code includes each other: {len(pairs)}")
    for a, b, ab, ba in pairs:
        print(f"  {a} -> {b}: {ab}, back: {ba}")
    sizes = []
    for path in includes:
        if path.endswith(".hpp"):
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
                text = file.read()
            sizes.append((text.count("\n"), path, text))
    sizes.sort(reverse=True)
    print("largest headers (lines):")
    for count, path, _ in sizes[:5]:
        print(f"  {count:5}  {path}")
    members = []
    for _, path, text in sizes:
        for name, functions, data in classes(text):
            members.append((functions + data, functions, data, name, path))
    members.sort(reverse=True)
    print("largest classes (member functions + data members, approximate):")
    for total, functions, data, name, path in members[:5]:
        print(f"  {total:5}  {name} ({functions} functions, {data} data members)  {path}")
    most_data = max(members, key=lambda m: m[2])
    print(f"most data members: {most_data[3]} ({most_data[2]})  {most_data[4]}")
    direct, reached = including_closure(includes, BUS_HEADER)
    print(f"files including {BUS_HEADER}: {len(direct)} directly, {len(reached)} directly or through headers")


# ---- Main ------------------------------------------------------------------------------------------
def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    parser.add_argument("--figures", action="store_true")
    parser.add_argument("--prune-baseline", action="store_true")
    parser.add_argument("--list", action="store_true", help="print every violation with its include lines")
    arguments = parser.parse_args()

    includes = read_includes(arguments.root)
    found = violations(includes, read_libraries(arguments.root))
    if arguments.figures:
        print_figures(arguments.root, includes, found)
        return 0
    current = {baseline_line(pair) for pair in found}
    if arguments.list:
        for pair in sorted(found):
            rule, examples = found[pair]
            print(f"{baseline_line(pair)}   [{rule}]")
            for example in examples:
                print(f"    {example}")
        return 0
    baseline = read_baseline(arguments.root)
    if arguments.prune_baseline:
        kept = [line for line in baseline if line in current]
        header = baseline_header(arguments.root)
        with open(os.path.join(arguments.root, BASELINE), "w", encoding="utf-8") as file:
            file.write("\n".join(header + sorted(kept)) + "\n")
        print(f"check_layers: {len(baseline) - len(kept)} baseline entries removed, {len(kept)} remain")
        return 0

    failed = False
    if baseline != sorted(set(baseline)):
        print(f"check_layers: {BASELINE} must be sorted and without repeated lines")
        failed = True
    for pair in sorted(found):
        if baseline_line(pair) not in baseline:
            rule, examples = found[pair]
            failed = True
            print(f"check_layers: new layer violation ({rule}): {baseline_line(pair)}")
            for example in examples:
                print(f"    {example}")
    stale = [line for line in baseline if line not in current]
    for line in stale:
        failed = True
        print(f"check_layers: {BASELINE} lists `{line}`, which no longer occurs: remove the line "
              f"(tools/layers/check_layers.py --prune-baseline)")
    if failed:
        print("check_layers: the rules are in docs/architecture.md, section Layers; a new violation is fixed "
              "by an interface owned by the lower layer, never by a baseline entry")
        return 1
    print(f"check_layers: {len(includes)} files, no new violation ({len(baseline)} baseline entries left)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
