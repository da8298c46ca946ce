#!/usr/bin/env python3
"""Counts the frames of the recording the camera tests ended as a crash
would (DIR/killed.avi) with ffprobe, and decodes them with ffmpeg: as many
as the program read (DIR/killed.txt), each the test camera's picture.

    check_killed_recording.py DIR
"""
import os
import subprocess
import sys


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def main():
    folder = sys.argv[1]
    path = os.path.join(folder, "killed.avi")
    with open(os.path.join(folder, "killed.txt")) as f:
        ours = int(f.read())
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "csv=p=0", path],
                           capture_output=True, text=True)
    if probe.returncode != 0 or probe.stderr.strip():
        fail(f"ffprobe: {probe.stderr.strip()}")
    width, height, frames = (int(v) for v in probe.stdout.strip().split(","))
    if frames != ours:
        fail(f"ffprobe counts {frames} frames, the program read {ours}")
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                             capture_output=True)
    if decoded.returncode != 0 or decoded.stderr.strip():
        fail(f"ffmpeg: {decoded.stderr.decode(errors='replace').strip()}")
    size = width * height * 3
    if len(decoded.stdout) != size * frames:
        fail(f"ffmpeg decoded {len(decoded.stdout)} bytes for {frames} frames")
    # Blue is the frame's number; ffmpeg's rows run from the top.
    first = decoded.stdout[0]
    for f in range(frames):
        blue = decoded.stdout[f * size]
        if blue != (first + f) & 255:
            fail(f"frame {f} is number {blue}, not {(first + f) & 255}")
    print(f"{frames} frames, as the program read")


if __name__ == "__main__":
    main()
