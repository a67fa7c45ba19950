"""Loops between groups, and between the sub-folders of one group.

A group is a folder under app/ or libs/ (app/conversation) or any other top folder (platform); its
sub-folders are the folders right below it (app/conversation/page_bridge), and the files right in the
group count as one more. Production includes and production links are the edges; groups, or
sub-folders of one group, that reach each other, directly or through any number of others, are a loop:
one loop for each set of folders that all reach each other, named by its folders in order. Loops deeper
inside one sub-folder are not looked for.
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


def strongly_connected(graph):
    """The sets of nodes that all reach each other (Tarjan's algorithm, without recursion), of two or
    more nodes each."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            successor = next(successors, None)
            if successor is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    members = set()
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        members.add(member)
                        if member == node:
                            break
                    if len(members) > 1:
                        found.append(members)
            elif successor not in index:
                index[successor] = low[successor] = len(index)
                stack.append(successor)
                on_stack.add(successor)
                work.append((successor, iter(sorted(graph.get(successor, ())))))
            elif successor in on_stack:
                low[node] = min(low[node], index[successor])
    return found


def shortest_cycle(graph, members):
    """The shortest way from the first of members back to it, inside members: [a, b, ..., a]."""
    start = min(members)
    came_from, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            for successor in sorted(graph[node] & members):
                if successor == start:
                    path = [node]
                    while came_from[path[-1]] is not None:
                        path.append(came_from[path[-1]])
                    return path[::-1] + [start]
                if successor not in came_from:
                    came_from[successor] = node
                    following.append(successor)
        frontier = following
    return [start]


def loops(counts):
    """{"a <-> b <-> c": [a, ..., a], the shortest cycle through its first folder} for every set of
    folders that all reach each other, its folders sorted."""
    graph = collections.defaultdict(set)
    for (source, target) in counts:
        graph[source].add(target)
        graph.setdefault(target, set())
    return {" <-> ".join(sorted(members)): shortest_cycle(graph, members)
            for members in strongly_connected(graph)}


def cycle_text(cycle, counts):
    """`a -> b (3) -> a (1)`: the cycle with the includes or links of each step."""
    steps = [cycle[0]] + [f"{target} ({counts[(source, target)]})" for source, target in zip(cycle, cycle[1:])]
    return " -> ".join(steps)
