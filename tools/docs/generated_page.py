"""The command line both page generators share: write the page, or with --check fail when the committed
page is not what its inputs make."""

import argparse
import os
import sys


def run(tool, description, page, make, inputs):
    """`make(root, current page text or "")` gives the page's text; `inputs` names what it is made of."""
    parser = argparse.ArgumentParser(prog=tool, description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--check", action="store_true")
    arguments = parser.parse_args()
    path = os.path.join(arguments.root, page)
    current = ""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            current = file.read()
    text = make(arguments.root, current)
    if arguments.check:
        if text != current:
            print(f"{tool}: {page} is not what {inputs} make; run `python3 tools/docs/{tool}.py` and commit the page",
                  file=sys.stderr)
            return 1
        print(f"{tool}: {page} is current")
        return 0
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return 0
