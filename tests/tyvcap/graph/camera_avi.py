"""The test camera's recordings as standard tools read them: ffprobe counts
the frames, ffmpeg decodes each, and each must be the camera's picture (blue
the frame number, green x, red y counted from the bottom) outside the
stamp's rows, the numbers consecutive. Its YUY2 pictures are grey, their
luma counting the frames (16 + 4 x (n mod 55)); its JPEG pictures are its
RGB ones near enough, their blue counting the frames (4 x (n mod 64)).
"""
import re
import subprocess
import sys

STAMP_ROWS = range(2, 14)   # counted from the bottom


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


# A file copied while it was written may end inside a frame: ffmpeg then
# names that one short packet, and reads every whole frame before it.
SHORT_LAST_PACKET = re.compile(r"(\[rawvideo @ \w+\] )?Invalid buffer size, packet size \d+ < expected frame_size \d+"
                               r"|Error while decoding stream #0:0: Invalid argument")


def complaints(stderr, cut):
    lines = [line for line in stderr.strip().splitlines() if line.strip()]
    if cut:
        lines = [line for line in lines if not SHORT_LAST_PACKET.fullmatch(line.strip())]
    return "\n".join(lines)


def check_avi(path, least=10, cut=False):
    """cut: the file may end inside its last frame (copied while written)."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
         "-show_entries", "stream=nb_read_frames,width,height", "-of", "csv=p=0", path],
        capture_output=True, text=True)
    if probe.returncode != 0 or complaints(probe.stderr, cut):
        fail(f"ffprobe {path}: {probe.stderr.strip()}")
    width, height, frames = (int(v) for v in probe.stdout.strip().split(","))
    if frames < least:
        fail(f"{path}: {frames} frames")
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                             capture_output=True)
    if (decoded.returncode != 0 and not cut) or complaints(decoded.stderr.decode(errors="replace"), cut):
        fail(f"ffmpeg {path}: {decoded.stderr.decode(errors='replace').strip()}")
    size = width * height * 3
    data = decoded.stdout
    if len(data) != size * frames:
        fail(f"{path}: {len(data)} bytes decoded for {frames} frames")
    # ffmpeg's rows run from the top: the stamp's rows are one band of bytes.
    band = ((height - 1 - STAMP_ROWS[-1]) * width * 3, (height - STAMP_ROWS[0]) * width * 3)
    pictures = {}
    numbers = []
    for f in range(frames):
        frame = data[f * size:(f + 1) * size]
        number = frame[((height - 1 - 20) * width) * 3]
        if number not in pictures:
            pictures[number] = b"".join(bytes((number, x & 255, (height - 1 - top) & 255))
                                        for top in range(height) for x in range(width))
        want = pictures[number]
        if frame[:band[0]] == want[:band[0]] and frame[band[1]:] == want[band[1]:]:
            numbers.append(number)
            continue
        for top in range(height):
            y = height - 1 - top
            if y in STAMP_ROWS:
                continue
            row = frame[top * width * 3:(top + 1) * width * 3]
            for x in range(width):
                if (row[3 * x], row[3 * x + 1], row[3 * x + 2]) != (number, x & 255, y & 255):
                    fail(f"{path} frame {f} pixel {x},{y}: {tuple(row[3 * x:3 * x + 3])}")
        numbers.append(number)
    consecutive(path, numbers, 256)
    print(f"{path}: {frames} frames {width}x{height}, {numbers[0]}..{numbers[-1]}")
    return numbers


def probe_stream(path):
    """The video stream's header as ffprobe gives it: its frame count
    (nb_frames, from the stream header; 0 for N/A) and its frame rate."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_frames,r_frame_rate", "-of", "default=noprint_wrappers=1", path],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        fail(f"ffprobe {path}: {probe.stderr.strip()}")
    fields = dict(line.split("=", 1) for line in probe.stdout.split())
    frames = fields.get("nb_frames", "N/A")
    return (int(frames) if frames.isdigit() else 0), fields.get("r_frame_rate", "")


def decode(path, pix_fmt):
    """Every frame as ffmpeg decodes it, with its width and height."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path], capture_output=True, text=True)
    if probe.returncode != 0 or probe.stderr.strip():
        fail(f"ffprobe {path}: {probe.stderr.strip()}")
    width, height = (int(v) for v in probe.stdout.strip().split(","))
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"],
                             capture_output=True)
    if decoded.returncode != 0 or decoded.stderr.strip():
        fail(f"ffmpeg {path}: {decoded.stderr.decode(errors='replace').strip()}")
    return width, height, decoded.stdout


def consecutive(path, numbers, modulo):
    for a, b in zip(numbers, numbers[1:]):
        if (a + 1) % modulo != b:
            fail(f"{path}: frame {b} after {a} (counting modulo {modulo})")


def check_yuy2_avi(path):
    """The camera's YUY2 pictures, byte for byte as the file holds them."""
    width, height, data = decode(path, "yuyv422")
    size = width * height * 2
    numbers = []
    for f in range(len(data) // size):
        frame = data[f * size:(f + 1) * size]
        luma = frame[0]
        if (luma - 16) % 4 or frame != bytes((luma, 128)) * (size // 2):
            fail(f"{path} frame {f} is no grey picture of the camera")
        numbers.append((luma - 16) // 4)
    consecutive(path, numbers, 55)
    print(f"{path}: {len(numbers)} YUY2 frames {width}x{height}")
    return numbers


def check_mjpg_avi(path):
    """The camera's JPEG pictures as ffmpeg decodes them: every pixel near
    the camera's."""
    width, height, data = decode(path, "bgr24")
    size = width * height * 3
    numbers = []
    for f in range(len(data) // size):
        frame = data[f * size:(f + 1) * size]
        number = round(sum(frame[0::3]) / (width * height) / 4) % 64
        worst = 0
        for top in range(height):
            y = height - 1 - top
            row = frame[top * width * 3:(top + 1) * width * 3]
            for x in range(width):
                worst = max(worst, abs(row[3 * x] - 4 * number), abs(row[3 * x + 1] - (x & 255)),
                            abs(row[3 * x + 2] - (y & 255)))
        if worst > 24:
            fail(f"{path} frame {f} is no picture of the camera (a pixel {worst} off)")
        numbers.append(number)
    consecutive(path, numbers, 64)
    print(f"{path}: {len(numbers)} JPEG frames {width}x{height}")
    return numbers
