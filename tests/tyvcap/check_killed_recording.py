#!/usr/bin/env python3
"""Counts the frames of the recording the camera tests ended as a crash
would (DIR/killed.avi) with ffprobe, and decodes them with ffmpeg: as many
as the program read (DIR/killed.txt), each the test camera's picture. The
file must also be a whole RIFF file, as strict readers want it: the RIFF
chunk and its frame list end where the file ends, every chunk in them
whole. The writer grows the file first and then its sizes, so a kill
between the two leaves the new room's zeros behind the whole RIFF chunk:
a chunk and an index's room at most, nothing but zeros.

    check_killed_recording.py DIR
"""
import os
import struct
import sys

from camera_avi import check_avi, fail

# The room the multiplexer keeps for a standard index of 4,000 entries.
INDEX_ROOM = 32032


def check_whole_riff(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"AVI ":
        fail("no RIFF AVI file")
    riff_end = 8 + struct.unpack_from("<I", data, 4)[0]
    if riff_end > len(data):
        fail(f"the RIFF chunk ends at {riff_end}, the file at {len(data)}")
    at, movi = 12, None
    while at < riff_end:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        end = at + 8 + size + (size & 1)
        if end > riff_end:
            fail(f"chunk {cid!r} at {at} runs past the RIFF chunk's end")
        if cid == b"LIST" and data[at + 8:at + 12] == b"movi":
            movi = (at + 12, at + 8 + size)
        at = end
    if movi is None:
        fail("no frame list")
    at, frames, largest = movi[0], 0, 0
    while at < movi[1]:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if not all(32 <= c < 127 for c in cid):
            fail(f"no chunk at {at} of the frame list")
        at += 8 + size + (size & 1)
        if cid[2:] in (b"db", b"dc"):
            frames += 1
            largest = max(largest, 8 + size)
    if at != movi[1]:
        fail(f"the frame list's last chunk ends at {at}, the list at {movi[1]}")
    behind = data[riff_end:]
    if behind.strip(b"\0") or len(behind) > INDEX_ROOM + 2 * largest:
        fail(f"{len(behind)} bytes behind the RIFF chunk, which ends at {riff_end}")
    return frames


def main():
    folder = sys.argv[1]
    path = os.path.join(folder, "killed.avi")
    listed = check_whole_riff(path)
    with open(os.path.join(folder, "killed.txt")) as f:
        ours = int(f.read())
    numbers = check_avi(path, least=1)
    if len(numbers) != ours or listed != ours:
        fail(f"ffprobe counts {len(numbers)} frames, the frame list holds {listed}, the program read {ours}")
    print(f"{ours} frames, as the program read")


if __name__ == "__main__":
    main()
