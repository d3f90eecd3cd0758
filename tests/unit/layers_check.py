#!/usr/bin/python3
"""Includes in src/ point only down the layers (or within one).

The base (app, data, pages, codecs) comes first, then the window layer (ui,
then audio), the features (online and lessons, then exercises) and last the
startup. A folder may include its own layer and any lower one; an include of
a higher folder, or of a folder this list does not know, is reported.

usage: layers_check.py <src folder>
"""
import os
import re
import sys

LEVEL = {
    "app": 0, "data": 0, "pages": 0, "codecs": 0,
    "ui": 1, "audio": 2,
    "online": 3, "lessons": 3, "exercises": 4,
    "startup": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"', re.M)


def main():
    src = sys.argv[1]
    faults = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LEVEL:
            faults.append("%s/: a folder with no layer: add it to %s" % (folder, os.path.basename(__file__)))
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for target in INCLUDE.findall(f.read()):
                    if target not in LEVEL:
                        continue
                    if LEVEL[target] > LEVEL[folder]:
                        faults.append("%s/%s includes %s/, a higher layer" % (folder, name, target))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
