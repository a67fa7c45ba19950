"""What an include or a link may reach: the rules of the tier table."""

import os

from layer_table import (BUILD_TOOLS, DATA, IGNORED, STAND_IN, WHOLE_PROGRAM_TESTS, may_use, program_of,
                         rank)


def rule_broken(table, source, source_is_test, target, target_is_test):
    """The rule that code at path source breaks by using code at path target, or None."""
    source_row, target_row = table.row_of(source), table.row_of(target)
    if target_row is None:
        return "a quoted include names no folder of the tree"
    same_top = source.split("/")[0] == target.split("/")[0]
    if target_row.tier == WHOLE_PROGRAM_TESTS and not same_top:
        return "nothing includes whole-program tests"
    if target_row.tier == BUILD_TOOLS and not same_top:
        return "nothing outside tools/ includes a build tool"
    if target_row.tier in (DATA, IGNORED) or source_row.tier in (WHOLE_PROGRAM_TESTS, BUILD_TOOLS):
        return None
    if target_row.tier == STAND_IN:
        if source_is_test or source_row.tier == STAND_IN:
            return None
        return "production code includes a stand-in"
    if target_is_test and not source_is_test:
        return "production code includes test code"
    if source_row is target_row:
        return None
    if not may_use(table, source, target_row):
        who = program_of(table, source) or source_row.folder
        return f"{who} is not among the users of {target_row.folder}"
    source_rank, target_rank = rank(source_row), rank(target_row)
    if source_rank is not None and target_rank is not None and target_rank > source_rank:
        return f"runs up the tiers ({source_row.tier} -> {target_row.tier})"
    return None


def include_violations(table, includes, is_test_code):
    """{(source folder, included folder): (rule, [example lines])} of the quoted includes."""
    found = {}
    for source, targets in includes.items():
        for target in targets:
            rule = rule_broken(table, source, is_test_code(source), target, is_test_code(target))
            if rule is not None:
                key = (os.path.dirname(source), os.path.dirname(target))
                found.setdefault(key, (rule, []))[1].append(f"{source}: {target}")
    return found


def link_violations(table, links):
    """{(linking folder, linked folder): (rule, [example lines])} of the CMake links."""
    found = {}
    for link in links:
        rule = rule_broken(table, link.source_folder + "/CMakeLists.txt", link.source_is_test,
                           link.target_folder + "/CMakeLists.txt", link.target_is_test)
        if rule is not None:
            key = (link.source_folder, link.target_folder)
            found.setdefault(key, (rule, []))[1].append(f"{link.cmake_file}:{link.line}: links {link.target}")
    return found
