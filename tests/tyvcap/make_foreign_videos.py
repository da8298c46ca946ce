#!/usr/bin/env python3
"""Writes videos as other programs write them, with ffmpeg, and ffmpeg's own
decode of each beside it, for the decoder tests under Wine.

    make_foreign_videos.py DIR

DIR/videos.txt: a line per video, "name width height frames exact": exact 1
when the decoder must give ffmpeg's bytes (uncompressed frames), 0 when each
byte may be off by a little (another JPEG decoder rounds otherwise). DIR/name.avi is the video, DIR/name.bgr every frame of it as
ffmpeg decodes it, rows from the top, bytes blue, green, red.

Besides ffmpeg's own files: "raw24up_*", each a bottom-up twin of a top-down
"raw24_*" (the same pictures, rows stored the other way up), and "*_cut",
videos cut inside a frame, without their index, as a crash leaves them: the
whole frames before the cut are what they hold.

DIR/hostile.txt: a line per video no frame can come from, "name result":
the decoder's result in hex, or "any". Among them files the platform's
parser waits on for good.
"""
import os
import struct
import subprocess
import sys

WIDTH, HEIGHT, FRAMES = 64, 48, 40
RATES = {"25": "25", "30": "30", "2997": "30000/1001"}
# ffmpeg's test picture, in colour; for JPEG frames a smooth grey ramp that
# brightens by 5 from frame to frame: another JPEG decoder rounds each pixel
# a little otherwise, but never into the next frame.
COLOUR = "testsrc=size={w}x{h}:rate={r}"
RAMP = "nullsrc=size={w}x{h}:rate={r},geq=lum='N*5+X/2+Y/2':cb=128:cr=128"
FORMATS = {
    "raw24": (COLOUR, ["-c:v", "rawvideo", "-pix_fmt", "bgr24"], True),
    "gray": (COLOUR, ["-c:v", "rawvideo", "-pix_fmt", "gray"], True),
    "pal8": (COLOUR, ["-c:v", "rawvideo", "-pix_fmt", "pal8"], True),
    "raw32": (COLOUR, ["-c:v", "rawvideo", "-pix_fmt", "bgra"], True),
    "mjpeg": (RAMP, ["-c:v", "mjpeg", "-q:v", "2"], False),
}


def run(args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def decode(path):
    return run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"])


def chunks(data, start, end):
    """(offset, id, size) of the chunks in data[start:end], lists stepped into."""
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        if cid in (b"RIFF", b"LIST"):
            yield at, cid + data[at + 8:at + 12], size
            at += 12
            continue
        yield at, cid, size
        at += 8 + size + (size & 1)


def bottom_up(data):
    """The same video with its rows stored bottom-up (a positive height)."""
    out = bytearray(data)
    stride = (WIDTH * 3 + 3) & ~3
    for at, cid, size in chunks(data, 12, len(data)):
        if cid == b"strf":
            height = struct.unpack_from("<i", data, at + 16)[0]
            assert height == -HEIGHT, height
            struct.pack_into("<i", out, at + 16, HEIGHT)
        elif cid[2:] in (b"dc", b"db") and size == stride * HEIGHT:
            rows = [data[at + 8 + r * stride:at + 8 + (r + 1) * stride] for r in range(HEIGHT)]
            out[at + 8:at + 8 + size] = b"".join(reversed(rows))
    return bytes(out)


def cut_inside_frame(data, frame):
    """The video up to the middle of the frame's chunk, with no index."""
    seen = 0
    for at, cid, size in chunks(data, 12, len(data)):
        if cid[2:] in (b"dc", b"db"):
            if seen == frame:
                return data[:at + 8 + size // 2]
            seen += 1
    sys.exit("no such frame")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for rate_name, rate in RATES.items():
        for fmt, (source, codec, exact) in FORMATS.items():
            name = f"{fmt}_{rate_name}"
            path = os.path.join(out, name + ".avi")
            run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source.format(w=WIDTH, h=HEIGHT, r=rate),
                 "-frames:v", str(FRAMES)] + codec + [path])
            frames = decode(path)
            assert len(frames) == WIDTH * HEIGHT * 3 * FRAMES, (name, len(frames))
            with open(os.path.join(out, name + ".bgr"), "wb") as f:
                f.write(frames)
            lines.append(f"{name} {WIDTH} {HEIGHT} {FRAMES} {int(exact)}")
            with open(path, "rb") as f:
                data = f.read()
            variants = []
            if fmt == "raw24":
                variants.append((f"raw24up_{rate_name}", bottom_up(data), FRAMES))
            if rate_name == "30":
                variants.append((f"{fmt}_cut", cut_inside_frame(data, 30), 30))
            for other, bytes_, count in variants:
                with open(os.path.join(out, other + ".avi"), "wb") as f:
                    f.write(bytes_)
                with open(os.path.join(out, other + ".bgr"), "wb") as f:
                    f.write(frames[:WIDTH * HEIGHT * 3 * count])
                lines.append(f"{other} {WIDTH} {HEIGHT} {count} {int(exact)}")
    with open(os.path.join(out, "videos.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    write_hostile(out)


def set_format(data, stream, width, height, compression=None):
    """The video with the stream's bitmap header changed."""
    out = bytearray(data)
    seen = 0
    for at, cid, size in chunks(data, 12, len(data)):
        if cid == b"strf":
            if seen == stream:
                struct.pack_into("<ii", out, at + 12, width, height)
                if compression:
                    out[at + 24:at + 28] = compression
                return bytes(out)
            seen += 1
        if cid == b"LISTmovi":
            break
    sys.exit("no such stream")


def frame_chunks(data):
    return [(at, size) for at, cid, size in chunks(data, 12, len(data)) if cid[2:] in (b"dc", b"db")]


def write_hostile(out):
    with open(os.path.join(out, "mjpeg_25.avi"), "rb") as f:
        mjpeg = f.read()
    with open(os.path.join(out, "raw24_25.avi"), "rb") as f:
        raw = f.read()
    two = os.path.join(out, "two_streams.avi")
    run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(out, "mjpeg_25.avi"), "-map", "0:v", "-map", "0:v",
         "-c", "copy", two])
    with open(two, "rb") as f:
        second = set_format(f.read(), 1, 65535, 65535)
    os.remove(two)
    # JPEG frames whose bytes are a raw picture, with or without the marker
    # that starts a JPEG picture.
    not_jpeg = set_format(raw, 0, WIDTH, HEIGHT, b"MJPG")
    garbage = bytearray(not_jpeg)
    for at, size in frame_chunks(not_jpeg):
        garbage[at + 8:at + 10] = b"\xff\xd8"
    first_raw, first_mjpeg = frame_chunks(raw)[0], frame_chunks(mjpeg)[0]
    hostile = [
        ("second_stream_65535", second, "80040248"),
        ("jpeg_frames_no_jpeg", not_jpeg, "80040248"),
        ("jpeg_frames_garbage", bytes(garbage), "8004022e"),
        ("jpeg_claiming_20000", set_format(mjpeg, 0, 20000, 20000), "any"),
        ("raw24_cut_in_first", raw[:first_raw[0] + 8 + first_raw[1] // 2], "80040243"),
        ("mjpeg_cut_in_first", mjpeg[:first_mjpeg[0] + 8 + first_mjpeg[1] // 2], "80040243"),
    ]
    for name, data, result in hostile:
        with open(os.path.join(out, name + ".avi"), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "hostile.txt"), "w") as f:
        f.write("".join(f"{name} {result}\n" for name, _, result in hostile))


if __name__ == "__main__":
    main()
