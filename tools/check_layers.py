#!/usr/bin/env python3
"""Checks every #include of the tree's own headers against the README's
layout table: a folder may include its own headers, the public headers of
the folders its row says it may call, and nothing else. Each such include
names the header's folder ("disc/backup.h"), so that the reader sees the
layer it crosses into.

usage: check_layers.py [SOURCE_DIR]    (exit 0 clean, 1 on a crossing)
"""
import os
import re
import sys

# The public headers in include/dravonis/ and the folder whose library
# each belongs to.
PUBLIC_HEADERS = {"codec.h": "codec", "channel.h": "channel", "dravonis.h": "api"}
SOURCE_SUFFIXES = (".c", ".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_table(readme):
    """{folder: set of folders it may call} from the README's Layout table."""
    table, inside = {}, False
    for line in readme.splitlines():
        if line.startswith("## "):
            inside = line.strip() == "## Layout"
            continue
        if not inside or not line.startswith("| `"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3:
            continue
        callees = set(re.findall(r"`([a-z_]+)/`", cells[2]))
        row = re.findall(r"`([a-z_]+)/`", cells[0])
        for folder in row:
            table[folder] = callees | set(row)  # the folders of one row are one layer
    return table


def headers_by_name(root, folders):
    """{header file name: set of folders holding one of that name}."""
    found = {}
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(".h"):
                    found.setdefault(name, set()).add(folder)
    return found


def included_folder(target, bracket, own, headers):
    """The folder an include names, or None for one outside the tree."""
    if target.startswith("dravonis/"):
        return PUBLIC_HEADERS.get(target[len("dravonis/"):])
    if "/" in target:
        first = target.split("/", 1)[0]
        return first if first in headers.get(os.path.basename(target), ()) else None
    if bracket == "<":
        return None  # a system or library header
    # A tree header named without its folder; any other is a test's own or
    # a generated one.
    return "unqualified" if target in headers else None


def crossings(root, table):
    headers = headers_by_name(root, table)
    for own, callees in sorted(table.items()):
        if own in ("tests", "bench", "tools"):
            continue  # "anything"
        for dirpath, _, files in os.walk(os.path.join(root, own)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        folder = included_folder(m.group(2), m.group(1), own, headers)
                        where = f"{os.path.relpath(path, root)}:{number}"
                        if folder == "unqualified":
                            yield f"{where}: {m.group(2)} is included without its folder"
                        elif folder and folder != own and folder not in callees:
                            yield f"{where}: {own}/ includes {m.group(2)} of {folder}/"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        table = layer_table(f.read())
    if not table:
        print("check_layers: no layout table found in README.md")
        return 1
    found = list(crossings(root, table))
    for line in found:
        print(line)
    print(f"check_layers: {len(table)} folders, {len(found)} includes outside their layer")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
