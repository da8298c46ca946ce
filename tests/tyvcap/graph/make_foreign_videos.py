#!/usr/bin/env python3
"""Writes videos as other programs write them, with ffmpeg, and ffmpeg's own
decode of each beside it, for the decoder tests under Wine.

    make_foreign_videos.py DIR

DIR/videos.txt: a line per video, "name width height frames levels": how far
each byte of the decoder's frames may be from ffmpeg's, 0 for uncompressed
frames; other JPEG decoders and YUV converters round otherwise by a level or
two, the platform's MPEG-4 road by up to 3 (the ramp's next frame is 5
brighter). DIR/name.avi is the video, DIR/name.bgr every frame of it as
ffmpeg decodes it, rows from the top, bytes blue, green, red.

"mpeg4bf*": MPEG-4 video with B-frames (stored in decode order), with and
without the XVID code, each frame within 3 levels of ffmpeg's; a moving grey
picture, so that a frame taken one or two late is far off.
DIR/mpeg4bf.intra lists the frames (in presentation order) that are intra
pictures; "mpeg4bf_dropped" is mpeg4bf with the chunk of the last P picture
before its second intra picture left empty, as for a dropped frame.
"mjpeg_start5": JPEG frames whose stream header says they start at frame 5
of the file's time line (ffmpeg counts its frames from the first all the same).

"yuv_*": uncompressed YUV pictures (YUY2, UYVY, I420, NV12 as ffmpeg writes
them; YV12 made from the I420 file with its chroma planes swapped) at a width
that is a multiple of 8 and one that is not; each within a level or two of
ffmpeg's conversion. NV12's frames are checked against the I420 twin's
decode, as ffmpeg blends chroma rows when it converts NV12 itself.

Besides ffmpeg's own files: "raw24up_*", each a bottom-up twin of a top-down
"raw24_*" (the same pictures, rows stored the other way up), and "*_cut",
videos cut inside a frame, without their index, as a crash leaves them: the
whole frames before the cut are what they hold.

"mjpeg_parts_cut": JPEG frames in two parts as a large OpenDML recording
has them, its writer killed inside the second part: the first part whole,
its frames listed by the super index, the second part's sizes and index
never written, the file cut inside its fourth frame. DIR/mjpeg_parts_cut.bgr
holds the 8 whole frames (5 + 3) as ffmpeg decodes them from mjpeg_25;
ffmpeg itself reads only the 5 the super index lists.

"raw24_longer": raw24_25 with every frame chunk 4 bytes longer than its
picture, as a driver's rounded buffer writes it; "raw24_unlisted" and
"raw24_misplaced": raw24_25 whose old index lacks frame 10's entry, or
places it 2 bytes after its chunk. ffmpeg reads every frame of each.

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
            lines.append(f"{name} {WIDTH} {HEIGHT} {FRAMES} {0 if exact else 2}")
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
                lines.append(f"{other} {WIDTH} {HEIGHT} {count} {0 if exact else 2}")
    lines += write_yuv(out)
    lines += write_reordered(out)
    lines += write_index_faults(out)
    write_parts(out)
    with open(os.path.join(out, "videos.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    write_hostile(out)


def write_reordered(out):
    lines = []
    # ffmpeg's test picture without its colours (another decoder's colour
    # conversion rounds sharp colour edges by more than a few levels), at the
    # encoder's own rate control, as the videos that showed frames taken late
    # were written; the smooth ramp at a fixed quality showed none.
    source = COLOUR.format(w=WIDTH, h=HEIGHT, r=25) + ",hue=s=0"
    for name, tag in (("mpeg4bf", []), ("mpeg4bf_xvid", ["-vtag", "XVID"])):
        path = os.path.join(out, name + ".avi")
        run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", str(FRAMES), "-c:v", "mpeg4",
             "-bf", "2"] + tag + [path])
        lines.append(keep_decode(out, name, path, 3))
    # Where the intra pictures are shown, and a frame of the group before the
    # second dropped: its chunk, the last P picture before it, left empty.
    types = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pict_type", "-of",
                 "csv=p=0", os.path.join(out, "mpeg4bf.avi")]).decode().split()
    with open(os.path.join(out, "mpeg4bf.intra"), "w") as f:
        f.write(" ".join(str(i) for i, t in enumerate(types) if t == "I") + "\n")
    with open(os.path.join(out, "mpeg4bf.avi"), "rb") as f:
        data = f.read()
    pictures = [data[at + 8:at + 8 + size] for at, size in frame_chunks(data)]
    vops = [picture[picture.find(b"\0\0\1\xb6") + 4] >> 6 for picture in pictures]
    second = vops.index(0, 1)
    dropped = max(i for i in range(second) if vops[i] == 1)
    with open(os.path.join(out, "mpeg4bf_dropped.avi"), "wb") as f:
        f.write(with_chunks(data, lambda i, picture: b"" if i == dropped else picture))
    with open(os.path.join(out, "mjpeg_25.avi"), "rb") as f:
        data = bytearray(f.read())
    for at, cid, size in chunks(bytes(data), 12, len(data)):
        if cid == b"strh":
            struct.pack_into("<I", data, at + 8 + 28, 5)
            break
    path = os.path.join(out, "mjpeg_start5.avi")
    with open(path, "wb") as f:
        f.write(data)
    lines.append(keep_decode(out, "mjpeg_start5", path, 2))
    return lines


def frame_list(data):
    """Where the frame list and the old index of a file of ffmpeg's stand."""
    movi = next(at for at, cid, _ in chunks(data, 12, len(data)) if cid == b"LISTmovi")
    idx1 = movi + 8 + struct.unpack_from("<I", data, movi + 4)[0]
    assert data[idx1:idx1 + 4] == b"idx1"
    return movi, idx1


def with_chunks(data, change):
    """The video of one stream with each frame chunk's bytes as change(i,
    bytes) gives them, the sizes and the old index made to agree."""
    movi, idx1 = frame_list(data)
    out = bytearray(data[:movi + 12])
    listed = []
    for i, (at, cid, size) in enumerate(chunks(data, movi + 12, idx1)):
        picture = change(i, data[at + 8:at + 8 + size])
        listed.append((len(out) - (movi + 8), len(picture)))
        out += cid + struct.pack("<I", len(picture)) + picture + b"\0" * (len(picture) & 1)
    struct.pack_into("<I", out, movi + 4, len(out) - movi - 8)
    index = len(out)
    out += data[idx1:]
    assert struct.unpack_from("<I", out, index + 4)[0] == 16 * len(listed)
    for i, (head, size) in enumerate(listed):
        struct.pack_into("<II", out, index + 8 + 16 * i + 8, head, size)
    struct.pack_into("<I", out, 4, len(out) - 8)
    return out


def write_index_faults(out):
    with open(os.path.join(out, "raw24_25.avi"), "rb") as f:
        data = f.read()
    _, idx1 = frame_list(data)
    entries = struct.unpack_from("<I", data, idx1 + 4)[0] // 16
    assert entries == FRAMES, entries
    longer = with_chunks(data, lambda i, picture: picture + b"\xee" * 4)
    # Frame 10's entry left out, or 2 bytes after its chunk.
    tenth = idx1 + 8 + 16 * 10
    unlisted = bytearray(data[:tenth] + data[tenth + 16:])
    struct.pack_into("<I", unlisted, idx1 + 4, 16 * (entries - 1))
    struct.pack_into("<I", unlisted, 4, len(unlisted) - 8)
    misplaced = bytearray(data)
    struct.pack_into("<I", misplaced, tenth + 8, struct.unpack_from("<I", data, tenth + 8)[0] + 2)
    lines = []
    for name, video in (("raw24_longer", longer), ("raw24_unlisted", unlisted), ("raw24_misplaced", misplaced)):
        path = os.path.join(out, name + ".avi")
        with open(path, "wb") as f:
            f.write(video)
        lines.append(keep_decode(out, name, path, 0))
    return lines


def keep_decode(out, name, path, levels):
    frames = decode(path)
    assert len(frames) == WIDTH * HEIGHT * 3 * FRAMES, (name, len(frames))
    with open(os.path.join(out, name + ".bgr"), "wb") as f:
        f.write(frames)
    return f"{name} {WIDTH} {HEIGHT} {FRAMES} {levels}"


YUV_FRAMES = 10


def write_yuv(out):
    lines = []
    for width in (640, 642):
        def write(name, args, source):
            path = os.path.join(out, f"{name}_{width}.avi")
            run(["ffmpeg", "-v", "error", "-y"] + source + ["-frames:v", str(YUV_FRAMES), "-c:v", "rawvideo"] + args +
                [path])
            return path
        size = f"{width}x{HEIGHT}"
        i420 = write("yuv_i420", ["-pix_fmt", "yuv420p"], ["-f", "lavfi", "-i", COLOUR.format(w=width, h=HEIGHT, r=25)])
        videos = {
            "yuv_yuy2": write("yuv_yuy2", ["-pix_fmt", "yuyv422"], ["-f", "lavfi", "-i", COLOUR.format(w=width, h=HEIGHT, r=25)]),
            "yuv_uyvy": write("yuv_uyvy", ["-pix_fmt", "uyvy422"], ["-f", "lavfi", "-i", COLOUR.format(w=width, h=HEIGHT, r=25)]),
            "yuv_i420": i420,
            "yuv_nv12": write("yuv_nv12", ["-pix_fmt", "nv12"], ["-i", i420]),
        }
        with open(i420, "rb") as f:
            yv12 = bytearray(f.read())
        luma = width * HEIGHT
        chroma = (width // 2) * (HEIGHT // 2)
        for at, cid, size_ in chunks(bytes(yv12), 12, len(yv12)):
            if cid == b"strf":
                yv12[at + 24:at + 28] = b"YV12"
            elif cid == b"strh":
                yv12[at + 12:at + 16] = b"YV12"
            elif cid[2:] in (b"dc", b"db") and size_ == luma + 2 * chroma:
                u = yv12[at + 8 + luma:at + 8 + luma + chroma]
                yv12[at + 8 + luma:at + 8 + luma + chroma] = yv12[at + 8 + luma + chroma:at + 8 + luma + 2 * chroma]
                yv12[at + 8 + luma + chroma:at + 8 + luma + 2 * chroma] = u
        videos["yuv_yv12"] = os.path.join(out, f"yuv_yv12_{width}.avi")
        with open(videos["yuv_yv12"], "wb") as f:
            f.write(yv12)
        for kind, path in videos.items():
            frames = decode(i420 if kind == "yuv_nv12" else path)
            assert len(frames) == width * HEIGHT * 3 * YUV_FRAMES, (path, len(frames))
            with open(path[:-4] + ".bgr", "wb") as f:
                f.write(frames)
            lines.append(f"{kind}_{width} {width} {HEIGHT} {YUV_FRAMES} 2")
    return lines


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


class Riff:
    """Chunks as a writer lays them out: opened, filled, closed with their size."""

    def __init__(self):
        self.b = bytearray()

    def u32(self, *values):
        for v in values:
            self.b += struct.pack("<I", v)

    def open(self, tag, kind=b""):
        self.b += tag + b"\0\0\0\0" + kind
        return len(self.b) - 4 - len(kind)

    def close(self, at):
        size = len(self.b) - at - 4
        struct.pack_into("<I", self.b, at, size)
        if size & 1:
            self.b.append(0)


def write_parts(out, first=5, second=6, cut_in=8):
    """Two parts of JPEG frames, the writer killed inside the second."""
    with open(os.path.join(out, "mjpeg_25.avi"), "rb") as f:
        mjpeg = f.read()
    pictures = [mjpeg[at + 8:at + 8 + size] for at, size in frame_chunks(mjpeg)][:first + second]
    w = Riff()
    riff = w.open(b"RIFF", b"AVI ")
    hdrl = w.open(b"LIST", b"hdrl")
    avih = w.open(b"avih")
    w.u32(40000, 0, 0, 0x10, first, 0, 1, 0, WIDTH, HEIGHT, 0, 0, 0, 0)
    w.close(avih)
    strl = w.open(b"LIST", b"strl")
    strh = w.open(b"strh")
    w.b += b"vidsMJPG"
    w.u32(0, 0, 0, 1, 25, 0, first, 0, 0xFFFFFFFF, 0, 0, WIDTH | HEIGHT << 16)
    w.close(strh)
    strf = w.open(b"strf")
    w.u32(40, WIDTH, HEIGHT, 1 | 24 << 16)
    w.b += b"MJPG"
    w.u32(WIDTH * HEIGHT * 3, 0, 0, 0, 0)
    w.close(strf)
    indx = w.open(b"indx")
    w.b += struct.pack("<HBBI4s", 4, 0, 0, 1, b"00dc")
    w.u32(0, 0, 0)
    super_entry = len(w.b)
    w.b += bytes(16 * 2)
    w.close(indx)
    w.close(strl)
    odml = w.open(b"LIST", b"odml")
    dmlh = w.open(b"dmlh")
    w.u32(first)
    w.b += bytes(244)
    w.close(dmlh)
    w.close(odml)
    w.close(hdrl)
    movi = w.open(b"LIST", b"movi")
    data = []
    for picture in pictures[:first]:
        chunk = w.open(b"00dc")
        data.append(len(w.b))
        w.b += picture
        w.close(chunk)
    ix = w.open(b"ix00")
    w.b += struct.pack("<HBBI4sQI", 2, 0, 1, first, b"00dc", data[0], 0)
    for at, picture in zip(data, pictures):
        w.u32(at - data[0], len(picture))
    w.close(ix)
    struct.pack_into("<QII", w.b, super_entry, ix - 4, len(w.b) - ix + 4, first)
    w.close(movi)
    idx1 = w.open(b"idx1")
    for at, picture in zip(data, pictures):
        w.b += b"00dc"
        w.u32(0x10, at - 8 - (movi + 4), len(picture))
    w.close(idx1)
    w.close(riff)
    avix = w.open(b"RIFF", b"AVIX")
    movi2 = w.open(b"LIST", b"movi")
    ends = []
    for picture in pictures[first:]:
        chunk = w.open(b"00dc")
        w.b += picture
        w.close(chunk)
        ends.append(len(w.b))
    struct.pack_into("<I", w.b, avix, 0xFFFFFFFF)
    struct.pack_into("<I", w.b, movi2, 0xFFFFFFFF)
    cut = ends[cut_in - first] - len(pictures[cut_in]) // 2
    with open(os.path.join(out, "mjpeg_parts_cut.avi"), "wb") as f:
        f.write(w.b[:cut])
    frames = decode(os.path.join(out, "mjpeg_25.avi"))
    with open(os.path.join(out, "mjpeg_parts_cut.bgr"), "wb") as f:
        f.write(frames[:WIDTH * HEIGHT * 3 * cut_in])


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
