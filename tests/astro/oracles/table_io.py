"""Writing and checking the committed reference tables of tests/astro/data.

    SCRIPT write DIR    writes the tables into DIR
    SCRIPT check DIR    recomputes them and compares with DIR

The tables are committed so that both builds (the Windows one runs under
Wine, without Python) test against the same values; the native build runs
`check` to keep them true to their oracle.
"""
import math
import os
import sys


def text(header, rows):
    lines = [",".join(header)]
    lines += [",".join(repr(float(v)) if isinstance(v, float) else str(v) for v in row) for row in rows]
    return "\n".join(lines) + "\n"


def run(tables):
    """tables: file name -> function returning (header, rows)."""
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "check"):
        sys.exit(__doc__.replace("SCRIPT", os.path.basename(sys.argv[0])))
    mode, folder = sys.argv[1], sys.argv[2]
    failed = 0
    for name, make in tables.items():
        header, rows = make()
        path = os.path.join(folder, name)
        if mode == "write":
            with open(path, "w", newline="\n") as f:
                f.write(text(header, rows))
            continue
        with open(path) as f:
            stored = [line.split(",") for line in f.read().splitlines()]
        if stored[0] != header or len(stored) != len(rows) + 1:
            print("%s: layout differs from the oracle" % name)
            failed += 1
            continue
        for fresh, old in zip(rows, stored[1:]):
            if any(not math.isclose(float(a), float(b), rel_tol=1e-12, abs_tol=1e-12) for a, b in zip(fresh, old)):
                print("%s: %s differs from the oracle's %s" % (name, ",".join(old), fresh))
                failed += 1
                break
    if mode == "check":
        print("%d passed, %d failed" % (len(tables) - failed, failed))
    sys.exit(1 if failed else 0)
