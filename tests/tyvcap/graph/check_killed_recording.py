#!/usr/bin/env python3
"""Counts the frames of the recordings the camera tests ended as a crash
would (DIR/NAME.avi) with ffprobe, and decodes them with ffmpeg: as many
as the program read (DIR/NAME.txt), each the test camera's picture, in
every format the camera delivers. The stream header (ffprobe's nb_frames)
counts them, never more and at most a second's frames fewer; a camera that
states no frame duration is written at the stand-in rate of 10 a second.
Each file must also be a whole RIFF file, as strict readers want it: the
RIFF chunk and its frame list end where the file ends, every chunk in them
whole. The writer grows the file first, lays the new room as a JUNK chunk
of its own and then has the sizes take it in, so a kill between those
leaves the new room behind the whole RIFF chunk (a chunk and an index's
room at most, a page more for the writer's step): zeros, or that JUNK
chunk to the file's end. Between the RIFF size and the frame list's, the
JUNK chunk stands after the frame list.

    check_killed_recording.py DIR
"""
import os
import struct
import sys

from camera_avi import check_avi, check_mjpg_avi, check_yuy2_avi, fail, probe_stream

# The room the multiplexer keeps for a standard index of 4,000 entries.
INDEX_ROOM = 32032
# The writer grows the file a page at a time.
ROOM_STEP = 4096
# The camera's frames a second.
SECOND = 50
# The recordings the camera tests kill: the camera's own pictures as fast as
# the file takes them and at its own pace, and the camera in every other
# format (capture_test.cpp, OtherFormats).
RECORDINGS = {
    "killed": check_avi, "paced": check_avi, "yuy2": check_yuy2_avi, "mjpg": check_mjpg_avi,
    "rate0": check_avi, "vih2": check_avi, "mjpg_vih2_rate0": check_mjpg_avi,
}
STAND_IN_RATE = {"rate0", "mjpg_vih2_rate0"}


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
    room = behind[:4] == b"JUNK" and len(behind) >= 8 and 8 + struct.unpack_from("<I", behind, 4)[0] == len(behind)
    if (behind.strip(b"\0") and not room) or len(behind) > INDEX_ROOM + 2 * largest + ROOM_STEP:
        fail(f"{len(behind)} bytes behind the RIFF chunk, which ends at {riff_end}")
    return frames


def main():
    folder = sys.argv[1]
    for name, check in RECORDINGS.items():
        path = os.path.join(folder, name + ".avi")
        count = os.path.join(folder, name + ".txt")
        if not os.path.exists(path) or not os.path.exists(count):
            fail(f"{path} or its count is missing: the camera test that kills it did not get so far")
        listed = check_whole_riff(path)
        with open(count) as f:
            ours = int(f.read())
        numbers = check(path, least=1) if check is check_avi else check(path)
        if len(numbers) != ours or listed != ours:
            fail(f"{path}: ffprobe counts {len(numbers)} frames, the frame list holds {listed}, the program read {ours}")
        counted, rate = probe_stream(path)
        if not ours - SECOND <= counted <= ours:
            fail(f"{path}: its header counts {counted} frames of {ours}")
        if name in STAND_IN_RATE and rate != "10/1":
            fail(f"{path}: {rate} frames a second, not the stand-in 10")
        print(f"{path}: {ours} frames, as the program read, {counted} in its header")


if __name__ == "__main__":
    main()
