"""The tier table (tools/layers/tiers.tsv): each folder's tier and the programs that may use it."""

import collections
import os

TABLE = "tools/layers/tiers.tsv"

# Ordered, lowest first: a folder may use its own tier and those below it.
TIERS = ["foundation", "platform", "libraries", "engines", "shared_ui", "features", "shell"]
# Beside the order.
PROGRAM, STAND_IN, WHOLE_PROGRAM_TESTS, BUILD_TOOLS, DATA, IGNORED = (
    "program", "stand_in", "whole_program_tests", "build_tools", "data", "ignored")
KINDS = TIERS + [PROGRAM, STAND_IN, WHOLE_PROGRAM_TESTS, BUILD_TOOLS, DATA, IGNORED]
# A helper program may use what lies below the engines (and the libraries that name it).
PROGRAM_RANK = TIERS.index("libraries")

APPLICATION = "application"
STAND_INS = "stand_ins"
PROGRAMS = {APPLICATION, "relay", "signin", "workers", "browser_provider", "native_host", "lifecycle_helper",
            STAND_INS}
EVERYONE, NO_ONE = "*", "-"
# Folders whose every sub-folder is a group that needs a row of its own.
GROUP_PARENTS = ("app", "libs")

Row = collections.namedtuple("Row", "folder tier users line")


class TableError(Exception):
    pass


class LayerTable:
    def __init__(self, rows):
        self.rows = {row.folder: row for row in rows}
        self._by_length = sorted(self.rows, key=len, reverse=True)

    @classmethod
    def read(cls, root):
        path = os.path.join(root, TABLE)
        rows, problems = [], []
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                if not line.strip() or line.startswith("#"):
                    continue
                fields = line.rstrip("\n").split("\t")
                where = f"{TABLE}:{number}"
                if len(fields) != 3:
                    problems.append(f"{where}: a row is `folder<TAB>tier<TAB>users`, not {line.strip()!r}")
                    continue
                folder, tier, users = fields
                if tier not in KINDS:
                    problems.append(f"{where}: `{tier}` is no tier (one of {', '.join(KINDS)})")
                users = frozenset(users.split())
                unknown = [user for user in users
                           if user not in PROGRAMS | {EVERYONE, NO_ONE} and "/" not in user]
                if unknown:
                    problems.append(f"{where}: `{' '.join(sorted(unknown))}` names no program "
                                    f"({', '.join(sorted(PROGRAMS))}) nor folder")
                if folder in (row.folder for row in rows):
                    problems.append(f"{where}: `{folder}` has a row already")
                rows.append(Row(folder.rstrip("/"), tier, users, number))
        if problems:
            raise TableError("\n".join(problems))
        return cls(rows)

    def row_of(self, path):
        for folder in self._by_length:
            if path == folder or path.startswith(folder + "/"):
                return self.rows[folder]
        return None

    def scanned_tops(self):
        """The top folders holding code the rules apply to."""
        return sorted(row.folder for row in self.rows.values()
                      if "/" not in row.folder and row.tier not in (DATA, IGNORED))

    def unknown_folders(self, root):
        """Folders at the top and under the group parents that have no row of their own."""
        unknown = []

        def folders(path):
            directory = os.path.join(root, path)
            if not os.path.isdir(directory):
                return []
            return sorted(os.path.join(path, name) if path else name for name in os.listdir(directory)
                          if not name.startswith(".") and os.path.isdir(os.path.join(directory, name)))

        for folder in folders(""):
            if folder not in self.rows:
                unknown.append(folder)
        for parent in GROUP_PARENTS:
            if parent in self.rows:
                unknown.extend(folder for folder in folders(parent) if folder not in self.rows)
        return unknown


def program_of(table, path):
    """The program whose code the path is, or None for the shared tiers, tests and tools."""
    top = path.split("/")[0]
    if top == "app":
        return APPLICATION
    row = table.rows.get(top)
    if row is not None and row.tier == PROGRAM:
        return top
    if row is not None and row.tier == STAND_IN:
        return STAND_INS
    return None


def may_use(table, source, target_row):
    """Whether the code at path source is among the users of target_row's folder."""
    users = target_row.users
    if EVERYONE in users:
        return True
    if any("/" in user and (source == user or source.startswith(user + "/")) for user in users):
        return True
    program = program_of(table, source)
    if program is not None:
        return program in users
    # Shared code may use a library only for programs that library serves too.
    source_users = table.row_of(source).users
    return EVERYONE not in source_users and source_users <= users


def rank(row):
    if row.tier in TIERS:
        return TIERS.index(row.tier)
    if row.tier == PROGRAM:
        return PROGRAM_RANK
    return None
