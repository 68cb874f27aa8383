"""Pictures as the suite compares them: 8-bit RGB rasters read from PNM files.

Everything the suite looks at ends up here: screenshots of the X display, JPEG files decoded with
djpeg, PNG files decoded here with Python's zlib, the clipboard's bitmap dumped by a probe, printed
pages rendered by Ghostscript.
"""

from __future__ import annotations

import functools
import struct
import subprocess
import tempfile
import zlib
from dataclasses import dataclass
from pathlib import Path


class ImageError(Exception):
    pass


def _tokens(data: bytes, count: int, pos: int) -> tuple[list[int], int]:
    """Reads `count` whitespace-separated header numbers, skipping comments."""
    values = []
    while len(values) < count:
        while pos < len(data) and data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            while pos < len(data) and data[pos : pos + 1] not in (b"\n", b"\r"):
                pos += 1
            continue
        start = pos
        while pos < len(data) and data[pos : pos + 1].isdigit():
            pos += 1
        if start == pos:
            raise ImageError("malformed PNM header")
        values.append(int(data[start:pos]))
    return values, pos + 1  # exactly one whitespace byte ends the header


@dataclass
class Image:
    width: int
    height: int
    rgb: bytes  # width * height * 3 bytes, top row first

    @staticmethod
    def from_pnm(data: bytes) -> "Image":
        magic = data[:2]
        if magic not in (b"P6", b"P5"):
            raise ImageError(f"not a binary PPM/PGM file (magic {magic!r})")
        (width, height, maxval), pos = _tokens(data, 3, 2)
        channels = 3 if magic == b"P6" else 1
        sample = 2 if maxval > 255 else 1
        body = data[pos : pos + width * height * channels * sample]
        if len(body) != width * height * channels * sample:
            raise ImageError("PNM file is shorter than its header says")
        if sample == 2:
            body = bytes(body[i] for i in range(0, len(body), 2))  # keep the high byte
        if maxval not in (255, 65535):
            body = bytes(v * 255 // maxval for v in body)
        if channels == 1:
            body = bytes(v for v in body for _ in range(3))
        return Image(width, height, body)

    @staticmethod
    def load(path: Path) -> "Image":
        return Image.from_pnm(Path(path).read_bytes())

    def save_ppm(self, path: Path) -> None:
        Path(path).write_bytes(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise ImageError(f"crop ({x}, {y}, {width}x{height}) leaves a {self.width}x{self.height} picture")
        rows = [self.rgb[((y + r) * self.width + x) * 3 : ((y + r) * self.width + x + width) * 3] for r in range(height)]
        return Image(width, height, b"".join(rows))

    def mean_abs_error(self, other: "Image") -> float:
        if (self.width, self.height) != (other.width, other.height):
            raise ImageError(f"sizes differ: {self.width}x{self.height} and {other.width}x{other.height}")
        if not self.rgb:
            return 0.0
        return sum(abs(a - b) for a, b in zip(self.rgb, other.rgb)) / len(self.rgb)

    def differing_pixels(self, other: "Image", tolerance: int = 0) -> int:
        if (self.width, self.height) != (other.width, other.height):
            raise ImageError("sizes differ")
        count = 0
        a, b = self.rgb, other.rgb
        for i in range(0, len(a), 3):
            if (
                abs(a[i] - b[i]) > tolerance
                or abs(a[i + 1] - b[i + 1]) > tolerance
                or abs(a[i + 2] - b[i + 2]) > tolerance
            ):
                count += 1
        return count

    def bounding_box(self, predicate) -> tuple[int, int, int, int] | None:
        """(left, top, right, bottom), exclusive right/bottom, of the pixels that satisfy predicate."""
        left, top, right, bottom = self.width, self.height, -1, -1
        for y in range(self.height):
            row = y * self.width * 3
            for x in range(self.width):
                i = row + x * 3
                if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    left, right = min(left, x), max(right, x)
                    top, bottom = min(top, y), max(bottom, y)
        if right < 0:
            return None
        return left, top, right + 1, bottom + 1

    def changed_box(self, other: "Image", tolerance: int = 8) -> tuple[int, int, int, int] | None:
        """The bounding box of the pixels that differ from `other` (same size) by more than tolerance."""
        if (self.width, self.height) != (other.width, other.height):
            raise ImageError("sizes differ")
        left, top, right, bottom = self.width, self.height, -1, -1
        a, b = self.rgb, other.rgb
        for y in range(self.height):
            base = y * self.width * 3
            if a[base : base + self.width * 3] == b[base : base + self.width * 3]:
                continue
            for x in range(self.width):
                i = base + x * 3
                if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > tolerance:
                    left, right = min(left, x), max(right, x)
                    top, bottom = min(top, y), max(bottom, y)
        if right < 0:
            return None
        return left, top, right + 1, bottom + 1

    def mean_colour(self, x: int, y: int, width: int, height: int) -> tuple[float, float, float]:
        patch = self.crop(x, y, width, height)
        n = width * height
        return tuple(sum(patch.rgb[c::3]) / n for c in range(3))  # type: ignore[return-value]

    def scaled_to(self, width: int, height: int) -> "Image":
        """Nearest-sample resize; used to bring a printed picture back to the capture's size."""
        out = bytearray(width * height * 3)
        for y in range(height):
            sy = min(self.height - 1, int((y + 0.5) * self.height / height))
            for x in range(width):
                sx = min(self.width - 1, int((x + 0.5) * self.width / width))
                i = (sy * self.width + sx) * 3
                o = (y * width + x) * 3
                out[o : o + 3] = self.rgb[i : i + 3]
        return Image(width, height, bytes(out))


def jpeg_size(path: Path) -> tuple[int, int]:
    """Width and height from the JPEG's frame header, read without decoding."""
    data = Path(path).read_bytes()
    if data[:2] != b"\xff\xd8":
        raise ImageError(f"{path} does not start with a JPEG marker")
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            raise ImageError(f"{path}: lost JPEG marker sync at {pos}")
        marker = data[pos + 1]
        length = int.from_bytes(data[pos + 2 : pos + 4], "big")
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height = int.from_bytes(data[pos + 5 : pos + 7], "big")
            width = int.from_bytes(data[pos + 7 : pos + 9], "big")
            return width, height
        pos += 2 + length
    raise ImageError(f"{path}: no frame header")


def jpeg_complete(path: Path) -> bool:
    """True once the file holds a whole JPEG: its start marker first and its end marker (FF D9) last.
    Inside the coded data an FF byte is always followed by 00 or a restart marker, so a file caught
    while it is being written never ends in FF D9."""
    try:
        with open(path, "rb") as f:
            head = f.read(2)
            f.seek(0, 2)
            if f.tell() < 4:
                return False
            f.seek(-2, 2)
            tail = f.read(2)
    except FileNotFoundError:
        return False
    return head == b"\xff\xd8" and tail == b"\xff\xd9"


def quantisation_tables(path: Path) -> list[bytes]:
    """Every quantisation table of the JPEG's DQT segments (FF DB) in file order, each as its bytes:
    the precision and table number byte, then its 64 values (one byte each at 8-bit precision, two at
    16-bit) in zigzag order."""
    data = Path(path).read_bytes()
    if data[:2] != b"\xff\xd8":
        raise ImageError(f"{path} does not start with a JPEG marker")
    tables = []
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            raise ImageError(f"{path}: lost JPEG marker sync at {pos}")
        marker = data[pos + 1]
        if marker == 0xDA:  # start of scan: no tables come after it in a baseline file
            break
        length = int.from_bytes(data[pos + 2 : pos + 4], "big")
        if marker == 0xDB:
            segment, at = data[pos + 4 : pos + 2 + length], 0
            while at < len(segment):
                size = 1 + 64 * (2 if segment[at] >> 4 else 1)
                if at + size > len(segment):
                    raise ImageError(f"{path}: a DQT segment at {pos} ends inside a table")
                tables.append(segment[at : at + size])
                at += size
        pos += 2 + length
    return tables


@functools.lru_cache(maxsize=None)
def reference_quantisation(quality: int) -> tuple[bytes, ...]:
    """The tables libjpeg's own encoder (cjpeg) writes at this quality with the program's settings:
    baseline, full-resolution colour (1x1 sampling), the accurate integer transform. They are the
    example tables of the JPEG standard (ITU-T T.81, Annex K) scaled for the quality, whatever the pixels."""
    with tempfile.TemporaryDirectory(prefix="tarnwick-dqt-") as folder:
        source, out = Path(folder) / "grey.ppm", Path(folder) / "reference.jpg"
        source.write_bytes(b"P6\n16 16\n255\n" + bytes([128, 64, 200]) * 256)
        result = subprocess.run(
            ["cjpeg", "-quality", str(quality), "-baseline", "-sample", "1x1", "-dct", "int", "-outfile", str(out),
             str(source)],
            capture_output=True, timeout=60,
        )
        if result.returncode != 0:
            raise ImageError(f"cjpeg failed: {result.stderr.decode(errors='replace').strip()}")
        return tuple(quantisation_tables(out))


def decode_jpeg(path: Path) -> Image:
    """Decodes a JPEG with libjpeg-turbo's djpeg, the way any viewer would read the file."""
    result = subprocess.run(["djpeg", "-pnm", str(path)], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise ImageError(f"djpeg could not read {path}: {result.stderr.decode(errors='replace').strip()}")
    return Image.from_pnm(result.stdout)


def best_offset(picture: Image, screen: Image, x: int, y: int, reach: int = 1) -> tuple[int, int, float]:
    """The offset (dx, dy) within +-reach of (x, y) where `picture` best matches `screen`, and its error.

    A capture cut one pixel off still matches its place closely over solid blocks; comparing the
    neighbouring placements shows whether the exact one is really the best."""
    best = None
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            if x + dx < 0 or y + dy < 0:
                continue
            if x + dx + picture.width > screen.width or y + dy + picture.height > screen.height:
                continue
            err = picture.mean_abs_error(screen.crop(x + dx, y + dy, picture.width, picture.height))
            if best is None or err < best[2]:
                best = (dx, dy, err)
    assert best is not None
    return best


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"  # the end chunk: no data, and its CRC


def png_complete(path: Path) -> bool:
    """True once the file holds a whole PNG: its signature first and its end chunk last (a chunk's
    length comes before its data, so a file caught while it is being written ends inside a chunk)."""
    try:
        with open(path, "rb") as f:
            head = f.read(8)
            f.seek(0, 2)
            if f.tell() < 8 + len(PNG_END):
                return False
            f.seek(-len(PNG_END), 2)
            tail = f.read(len(PNG_END))
    except FileNotFoundError:
        return False
    return head == PNG_SIGNATURE and tail == PNG_END


def decode_png(data: bytes) -> Image:
    """Decodes an 8-bit RGB PNG without interlacing (what the program writes) with Python's zlib,
    independently of the program's encoder: every chunk's CRC is checked, and nothing may follow
    the end chunk."""
    if data[:8] != PNG_SIGNATURE:
        raise ImageError("not a PNG file (no signature)")
    pos, header, idat = 8, None, []
    while True:
        if pos + 12 > len(data):
            raise ImageError("PNG file ends inside a chunk")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ImageError(f"PNG chunk {kind!r} at {pos} is cut short or fails its CRC")
        pos += 12 + length
        if header is None:
            if kind != b"IHDR":
                raise ImageError("PNG file does not start with IHDR")
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if pos != len(data):
        raise ImageError(f"{len(data) - pos} bytes after the PNG end chunk")
    width, height, depth, colour, compression, filtering, interlace = header
    if (depth, colour, compression, filtering, interlace) != (8, 2, 0, 0, 0):
        raise ImageError(f"not an 8-bit RGB PNG without interlacing: {header}")
    raw = zlib.decompress(b"".join(idat))
    stride = width * 3
    if len(raw) != height * (stride + 1):
        raise ImageError(f"PNG data holds {len(raw)} bytes, expected {height * (stride + 1)}")
    out = bytearray()
    above = bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = above[i]
            c = above[i - 3] if i >= 3 else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = a
            elif kind == 2:
                predicted = b
            elif kind == 3:
                predicted = (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predicted = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                raise ImageError(f"PNG row {y} has the unknown filter {kind}")
            row[i] = (row[i] + predicted) & 0xFF
        out += row
        above = row
    return Image(width, height, bytes(out))


def decode_png_file(path: Path) -> Image:
    return decode_png(Path(path).read_bytes())
