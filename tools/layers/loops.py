"""Loops between groups, and between the sub-folders of one group.

A group is a folder under app/ or libs/ (app/conversation) or any other top folder (platform); its
sub-folders are the folders right below it (app/conversation/page_bridge), and the files right in the
group count as one more. Production includes and production links are the edges; two groups, or two
sub-folders of one group, that reach each other directly are a loop. Loops deeper inside one sub-folder,
and longer cycles through a third folder, are not looked for.
"""

import collections

from layer_table import GROUP_PARENTS


def group_of(path):
    parts = path.split("/")
    if parts[0] in GROUP_PARENTS and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def sub_folder_of(path):
    """The sub-folder of its group that holds a file's path, or the group for a file right in it."""
    group = group_of(path)
    rest = path[len(group) + 1:].split("/")
    return group + "/" + rest[0] if len(rest) > 1 else group


def edge_counts(pairs):
    """(between groups, between sub-folders of one group): Counters of (from, to) over the file pairs
    (source path, target path)."""
    between_groups, inside_groups = collections.Counter(), collections.Counter()
    for source, target in pairs:
        source_group, target_group = group_of(source), group_of(target)
        if source_group != target_group:
            between_groups[(source_group, target_group)] += 1
            continue
        source_sub, target_sub = sub_folder_of(source), sub_folder_of(target)
        if source_sub != target_sub:
            inside_groups[(source_sub, target_sub)] += 1
    return between_groups, inside_groups


def loops(counts):
    """{"a <-> b": (a -> b count, b -> a count)} with a < b."""
    return {f"{a} <-> {b}": (n, counts[(b, a)]) for (a, b), n in sorted(counts.items())
            if a < b and (b, a) in counts}
