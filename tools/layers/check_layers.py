#!/usr/bin/env python3
"""Checks the tree against its tiers (tools/layers/tiers.tsv) and the rules of docs/layers.md.

  check_layers.py [--root DIR]     check; fails on a new violation, loop or oversized header or class,
                                   and on a baseline entry that no longer holds
  check_layers.py --figures        print the figures (violations, loops, sizes, the bus header's includers)
  check_layers.py --list           print every include and link violation with its lines
  check_layers.py --prune-baseline drop the entries that no longer occur and lower the size figures
                                   (never adds one)

It fails, with no baseline, on a folder the table does not know, on an include in angle brackets that
names a project file, on a struct marked as a record that is no plain aggregate, and on a malformed
table. Include and link violations count once per
`source folder -> target folder` pair; loops once per set of folders that reach each other.
"""

import argparse
import collections
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import baselines  # noqa: E402
import cmake_links  # noqa: E402
import loops  # noqa: E402
import sizes  # noqa: E402
from include_rules import include_violations, link_violations, rule_broken  # noqa: E402
from layer_table import (BUILD_TOOLS, STAND_IN, TABLE, WHOLE_PROGRAM_TESTS, LayerTable,  # noqa: E402
                         TableError)
from source_tree import SourceTree, is_test_code  # noqa: E402

BUS_HEADER = "app/agent_runtime/bus/agent_runtime_bus.hpp"
HEADER_SUFFIXES = (".hpp", ".h")


class Findings:
    """Everything the rules look at in one tree, read once."""

    def __init__(self, root):
        self.table = LayerTable.read(root)
        tops = self.table.scanned_tops()
        self.unknown_folders = self.table.unknown_folders(root)
        self.tree = SourceTree(root, tops)
        self.includes = self.tree.quoted_includes()
        self.angle_includes = self.tree.angle_includes_of_project_files(set(tops))
        self.links = cmake_links.read_links(root, tops)
        self.include_violations = include_violations(self.table, self.includes, is_test_code)
        self.link_violations = link_violations(self.table, self.links)
        between_groups, inside_groups = loops.edge_counts(self._production_pairs())
        self.group_loops = {key: loops.cycle_text(cycle, between_groups)
                            for key, cycle in loops.loops(between_groups).items()}
        self.sub_folder_loops = {key: loops.cycle_text(cycle, inside_groups)
                                 for key, cycle in loops.loops(inside_groups).items()}
        self.loops = {**self.group_loops, **self.sub_folder_loops}
        self.header_lines = {path: sizes.header_lines(text) for path, text in self.tree.texts.items()
                             if path.endswith(HEADER_SUFFIXES)}
        self.class_members, self.record_problems = {}, []
        for path, text in self.tree.texts.items():
            self.record_problems += [f"{path}:{line} {name}: marked as a record, but a record is a plain "
                                     f"aggregate and this one has {problem}"
                                     for name, line, _, problem in sorted(sizes.records(text), key=lambda r: r[1])
                                     if problem]
            for name, _, data, line in sizes.classes(text):
                key = f"{path} {name}"
                self.class_members[key] = max(data, self.class_members.get(key, 0))

    def production(self, path):
        """Whether the file at path is production code of a tier or a helper program."""
        row = self.table.row_of(path)
        return (row is not None and row.tier not in (WHOLE_PROGRAM_TESTS, BUILD_TOOLS, STAND_IN)
                and not is_test_code(path))

    def _production_pairs(self):
        """The production includes and links the tiers allow: one they forbid is reported as a
        violation already, and goes with its fix."""
        def allowed(source, target):
            return (self.production(source) and self.production(target)
                    and rule_broken(self.table, source, False, target, False) is None)

        for source, targets in self.includes.items():
            for target in targets:
                if allowed(source, target):
                    yield source, target
        for link in self.links:
            source, target = link.source_folder + "/CMakeLists.txt", link.target_folder + "/CMakeLists.txt"
            if not link.source_is_test and not link.target_is_test and allowed(source, target):
                yield source, target


def pair_key(pair):
    return f"{pair[0]} -> {pair[1]}"


def pair_rules(findings):
    """[(baseline name, {key: what a new occurrence's message says})] of the rules counted in pairs."""
    rules = []
    for name, kind, found in (("includes", "include", findings.include_violations),
                              ("links", "link", findings.link_violations)):
        rules.append((name, {pair_key(pair): "\n    ".join([f"new {kind} violation ({rule}): {pair_key(pair)}"]
                                                            + examples[:5])
                             for pair, (rule, examples) in found.items()}))
    rules.append(("loops", {key: f"new loop: {key} (through {cycle}; includes or links a step)"
                            for key, cycle in findings.loops.items()}))
    return rules


def size_rules(findings):
    return [("header_lines", findings.header_lines, sizes.HEADER_LINE_LIMIT, "lines"),
            ("class_data_members", findings.class_members, sizes.DATA_MEMBER_LIMIT, "data members")]


def problems(root):
    """The check's messages for the tree at root; none when it passes."""
    try:
        findings = Findings(root)
    except TableError as error:
        return str(error).splitlines()
    messages = [f"{folder}: a folder {TABLE} does not know: give it a row (its tier and users)"
                for folder in findings.unknown_folders]
    messages += [f"{path}:{line}: #include <{included}> names a project file: write it in quotes, as "
                 f"\"{included}\", so the rules see it" for path, line, included in findings.angle_includes]
    messages += findings.record_problems
    for name, current in pair_rules(findings):
        _, entries = baselines.read(root, name)
        messages += filter(None, [baselines.unsorted_problem(name, entries)])
        messages += baselines.compare_pairs(name, entries, current)
    for name, current, limit, what in size_rules(findings):
        _, entries = baselines.read(root, name)
        messages += filter(None, [baselines.unsorted_problem(name, entries)])
        messages += baselines.compare_sizes(name, entries, current, limit, what)
    return messages


def prune(root):
    findings = Findings(root)
    removed = 0
    for name, current in pair_rules(findings):
        comments, entries = baselines.read(root, name)
        kept = [entry for entry in entries if entry in current]
        removed += len(entries) - len(kept)
        baselines.write(root, name, comments, kept)
    for name, current, limit, _ in size_rules(findings):
        comments, entries = baselines.read(root, name)
        kept = baselines.pruned_sizes(entries, current, limit)
        removed += len(entries) - len(kept)
        baselines.write(root, name, comments, kept)
    print(f"check_layers: {removed} baseline entries removed, figures lowered where they shrank")


def print_list(findings):
    for kind, found in (("include", findings.include_violations), ("link", findings.link_violations)):
        for pair in sorted(found):
            rule, examples = found[pair]
            print(f"{kind}: {pair_key(pair)}   [{rule}]")
            for example in examples:
                print(f"    {example}")


def including_closure(includes, header):
    """Files that include header directly, and through other headers."""
    includers = collections.defaultdict(set)
    for path, targets in includes.items():
        for target in targets:
            includers[target].add(path)
    direct = set(includers[header])
    reached, frontier = set(direct), [path for path in direct if path.endswith(HEADER_SUFFIXES)]
    while frontier:
        for path in includers[frontier.pop()]:
            if path not in reached:
                reached.add(path)
                if path.endswith(HEADER_SUFFIXES):
                    frontier.append(path)
    return direct, reached


def print_figures(findings):
    for kind, found in (("include", findings.include_violations), ("link", findings.link_violations)):
        lines = sum(len(examples) for _, examples in found.values())
        print(f"{kind} violations: {len(found)} folder pairs, {lines} lines")
        by_rule = collections.Counter()
        for rule, examples in found.values():
            by_rule[rule] += len(examples)
        for rule, n in by_rule.most_common():
            print(f"  {n:5}  {rule}")
    for what, found in (("groups", findings.group_loops), ("sub-folders of one group", findings.sub_folder_loops)):
        print(f"loops between {what}: {len(found)}")
        for key, cycle in found.items():
            print(f"  {key}: {cycle}")
    for name, current, limit, what in size_rules(findings):
        over = sorted(((figure, key) for key, figure in current.items() if figure > limit), reverse=True)
        print(f"{name}: {len(over)} over {limit} {what}")
        for figure, key in over[:5]:
            print(f"  {figure:5}  {key}")
    direct, reached = including_closure(findings.includes, BUS_HEADER)
    print(f"files including {BUS_HEADER}: {len(direct)} directly, {len(reached)} directly or through headers")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    choice = parser.add_mutually_exclusive_group()
    choice.add_argument("--figures", action="store_true")
    choice.add_argument("--list", action="store_true")
    choice.add_argument("--prune-baseline", action="store_true")
    arguments = parser.parse_args()

    if arguments.figures:
        print_figures(Findings(arguments.root))
        return 0
    if arguments.list:
        print_list(Findings(arguments.root))
        return 0
    if arguments.prune_baseline:
        prune(arguments.root)
        return 0
    messages = problems(arguments.root)
    for message in messages:
        print(f"check_layers: {message}")
    if messages:
        print("check_layers: the rules are in docs/layers.md; a new violation is fixed by moving code to the "
              "tier it belongs to or by an interface the lower folder owns, never by a baseline entry")
        return 1
    print("check_layers: the tree keeps its tiers (the figures: check_layers.py --figures)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
