#!/usr/bin/env python3
"""Checks what the capture tests recorded with standard tools, outside Wine.

    check_capture_files.py DIR           DIR/sequences: three AVIs; DIR/bmp: three BMPs
    check_capture_files.py --avi FILE    one AVI (the small-disk recording)
    check_capture_files.py --expect DIR  what a run onto a disk that filled left
                                         behind, as DIR/expect.txt says: "avi N"
                                         (the AVIs there hold N frames in all,
                                         numbered on across parts), "bmp N" (the
                                         pictures 000 to N-1, no more) or "none 0";
                                         and "readable NAME" for a file read alone
                                         (copied while written: it may end
                                         inside a frame)

Every AVI is counted by ffprobe and decoded by ffmpeg: at least ten frames,
each the test camera's picture (blue the frame number, green x, red y counted
from the bottom) outside the stamp's rows, the numbers consecutive. Every BMP
is read by ImageMagick: 161 x 90, upright.
"""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tyvcap", "graph"))
from camera_avi import check_avi, fail  # noqa: E402

def check_bmp(path, size=(161, 90)):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True)
    if ppm.returncode != 0:
        fail(f"convert {path}: {ppm.stderr.decode(errors='replace').strip()}")
    data, fields, at = ppm.stdout, [], 0
    while len(fields) < 4:   # magic, width, height, maximum; one blank before the pixels
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6":
        fail(f"{path}: not read as a colour picture")
    width, height, pixels = int(fields[1]), int(fields[2]), data[at + 1:]
    if (width, height) != size:
        fail(f"{path}: {width}x{height}")
    for top in range(height):
        y = height - 1 - top
        for x in range(width):
            r, g = pixels[(top * width + x) * 3], pixels[(top * width + x) * 3 + 1]
            if (r, g) != (y, x):
                fail(f"{path} pixel {x},{y} from the bottom: red {r}, green {g}")
    print(f"{path}: {width}x{height} upright")


def check_expected(folder):
    with open(os.path.join(folder, "expect.txt")) as f:
        lines = [line.split() for line in f if line.strip()]
    readable = [name for kind, name in lines if kind == "readable"]
    kind, count = next((k, int(n)) for k, n in lines if k != "readable")
    for name in readable:
        check_avi(os.path.join(folder, name), least=1, cut=True)
    names = sorted(n for n in os.listdir(folder) if n not in ["filler.bin", "expect.txt"] + readable)
    if kind == "avi":
        numbers = []
        for name in names:
            if not name.endswith(".avi"):
                fail(f"left behind: {name}")
            part = check_avi(os.path.join(folder, name), least=1)
            if numbers and (numbers[-1] + 1) & 255 != part[0]:
                fail(f"{name}: frame {part[0]} after {numbers[-1]}")
            numbers += part
        if len(numbers) != count:
            fail(f"{len(numbers)} frames in the files, {count} reported")
    elif kind == "bmp":
        wanted = [f"video{i:03d}.bmp" for i in range(count)]
        if names != wanted:
            fail(f"pictures {names}, {count} reported")
        for name in names:
            check_bmp(os.path.join(folder, name), size=(160, 120))
    elif names:
        fail(f"left behind: {names}")
    print(f"{folder}: {count} reported, all there")


def main(args):
    if len(args) == 2 and args[0] == "--avi":
        check_avi(args[1])
        return
    if len(args) == 2 and args[0] == "--expect":
        check_expected(args[1])
        return
    if len(args) != 1:
        fail("usage: check_capture_files.py DIR | --avi FILE")
    avis = sorted(glob.glob(os.path.join(args[0], "sequences", "*.avi")))
    bmps = sorted(glob.glob(os.path.join(args[0], "bmp", "*.bmp")))
    if [os.path.basename(a) for a in avis] != ["video000.avi", "video001.avi", "video002.avi"]:
        fail(f"sequences: {avis}")
    if len(bmps) != 3:
        fail(f"bmp series: {bmps}")
    for a in avis:
        check_avi(a)
    for b in bmps:
        check_bmp(b)


if __name__ == "__main__":
    main(sys.argv[1:])
