#!/usr/bin/env python3
"""Configures the tree as a release build and fails if the stand-in extension's id reaches its programs.

The stand-in extension's key is in the repository, so any unpacked extension can carry its id: a release
build with no production extension id must register no allowed origin. Every test builds the debug tree,
which takes the stand-in's id on purpose, so only a release configuration shows what a release registers.
Each case configures a release tree and reads the compile commands: every source given the production id
must be given an empty one, and the stand-in's id must be given to no source.

  check_release_extension_id.py --source ROOT [--cmake CMAKE]
"""

import argparse
import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

PRODUCTION_ID = re.compile(r'-DCT_EXTENSION_PRODUCTION_ID=(\\?"(?:[^"\\]|\\[^"])*\\?"|\S*)')


def extension_id_of(manifest_path):
    """The id chromium gives an unpacked extension with this manifest's key: the first 32 hexadecimal digits
    of the key's SHA-256, written with the letters "a" to "p"."""
    with open(manifest_path, encoding="utf-8") as file:
        key = json.load(file)["key"]
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(digit, 16)) for digit in digest)


def configure(cmake, source, build, arguments):
    completed = subprocess.run([cmake, "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", *arguments],
                               capture_output=True, text=True)
    if completed.returncode != 0:
        raise SystemExit(f"the release configuration failed:\n{completed.stdout}{completed.stderr}")


def problems_of(build, stand_in_id):
    """What the release tree's compile commands give away, one line each."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        commands = json.load(file)
    found = []
    given = 0
    for entry in commands:
        command = entry.get("command", " ".join(entry.get("arguments", [])))
        for value in PRODUCTION_ID.findall(command):
            given += 1
            if value.replace("\\", "").strip('"') != "":
                found.append(f"{entry['file']} is given the production extension id {value}")
        if stand_in_id in command:
            found.append(f"{entry['file']} is given the stand-in extension's id {stand_in_id}")
    if given == 0:
        found.append("no source is given CT_EXTENSION_PRODUCTION_ID: the check no longer reads where the id goes")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--cmake", default="cmake")
    options = parser.parse_args()
    stand_in_id = extension_id_of(os.path.join(options.source, "stand_ins", "browser_extension", "manifest.json"))
    cases = {
        "a release build with the default production id": [],
        "a release build given the stand-in's id": [f"-DCT_EXTENSION_PRODUCTION_ID={stand_in_id}"],
    }
    failures = []
    with tempfile.TemporaryDirectory(prefix="release-extension-id-") as build:
        for case, arguments in cases.items():
            configure(options.cmake, options.source, build, arguments)
            failures += [f"{case}: {problem}" for problem in problems_of(build, stand_in_id)]
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print("A release build must register no allowed origin without the listed extension's id: see "
              "app/browser_integration/native_messaging/CMakeLists.txt", file=sys.stderr)
        return 1
    print(f"release builds register no allowed origin for the stand-in extension ({stand_in_id})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
