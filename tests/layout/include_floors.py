#!/usr/bin/env python3
"""Fails when a source folder includes a folder that is not below it.

The floors, from the ground up; a folder may include its own files and
those of lower floors, never those of its own floor or above.
"""
import os
import re
import sys

FLOORS = [
    ["imagelib"],                              # the image model and its operators
    ["calendar", "rastcodec", "directx"],      # time conversions, the two libraries
    ["shell"],                                 # the program's ground
    ["imageio", "astro"],                      # pictures in and out; astronomy
    ["stacking", "editing"],                   # the features over pictures
    ["app", "resources"],                      # the program's top
]
FLOOR = {folder: n for n, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main(root):
    faults = []
    for folder in FLOOR:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".rc", ".c")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) not in FLOOR or m.group(1) == folder:
                            continue
                        if FLOOR[m.group(1)] >= FLOOR[folder]:
                            faults.append("%s:%d: %s includes %s, which is not below it"
                                          % (os.path.relpath(path, root), number, folder, m.group(1)))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
