#!/usr/bin/env python3
"""Draws Tarnwick's icons, a monitor on a stand, and writes them into resources/.

tarnwick.ico is the program's icon and the tray icon of the desktop (jpg) mode; mode_copy.ico and
mode_print.ico are the tray icons of the clipboard and the printer modes: the same monitor with a
clipboard or a printer in its lower right corner, so the tray tells where the next capture goes.
mode_both.ico, Save and Copy, has the clipboard and a floppy disk in the lower left corner: the
file on the desktop and the picture on the clipboard.

Each icon holds the sizes Windows asks for at the usual scales: 16, 20, 24, 32, 40 and 48 pixels
(the small icon at 100 % to 300 %, the large one at 100 % to 150 %), each drawn for its size rather
than shrunk from another: 16 has its own hand-placed drawing, the others draw the 32-pixel design
with every edge put on the pixel grid of their size. Each entry is a BMP-encoded 8-bit
(256-colour) image with its AND mask, which every version of Windows reads. Only the standard library is used, so the artwork
can be regenerated anywhere: python3 resources/make_icon.py [folder]
"""

import os
import struct
import sys

# Palette indices. Index 0 is also what the transparent pixels hold; the AND mask hides them.
CLEAR, OUTLINE, FRAME, HIGHLIGHT, SHADE, SCREEN, GLARE, POWER, PAPER, BOARD, CLIP, DISK = range(12)
PALETTE = {
    CLEAR: (0, 0, 0),
    OUTLINE: (48, 48, 48),
    FRAME: (192, 192, 192),
    HIGHLIGHT: (240, 240, 240),
    SHADE: (128, 128, 128),
    SCREEN: (0, 0, 128),
    GLARE: (40, 60, 176),
    POWER: (0, 224, 0),
    PAPER: (255, 255, 255),
    BOARD: (176, 112, 48),
    CLIP: (200, 200, 200),
    DISK: (168, 32, 40),
}


SIZES = (16, 20, 24, 32, 40, 48)
DESIGN = 32  # the grid the larger drawing is laid out on


def blank(size):
    return [[CLEAR] * size for _ in range(size)]


class Canvas:
    """An image of one size with the drawing operations in design units. At 16 the units are pixels
    (that drawing is placed by hand); above it they are 32ths of the icon, and each edge is rounded
    to the nearest pixel on its own, so shapes that touch in the design touch at every size, and a
    part one unit thin keeps at least one pixel."""

    def __init__(self, size):
        self.size = size
        self.img = blank(size)
        self.scale = 1 if size == 16 else size / DESIGN
        # The outline grows only when a design unit is clearly more than a pixel.
        self.line = max(1, int(self.scale + 0.5)) if size != 16 else 1

    def edge(self, v):
        return min(self.size, max(0, int(v * self.scale + 0.5)))

    def span(self, a, b):
        a, b = self.edge(a), self.edge(b)
        return (a, max(b, a + 1)) if b > a or a < self.size else (a - 1, a)

    def fill(self, left, top, right, bottom, colour):
        """Fills the pixels of design units left <= x < right and top <= y < bottom."""
        x0, x1 = self.span(left, right)
        y0, y1 = self.span(top, bottom)
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.img[y][x] = colour

    def boxed(self, left, top, right, bottom, colour):
        """A filled box with a dark outline, one pixel thick up to 40 pixels."""
        self.fill(left, top, right, bottom, OUTLINE)
        x0, x1 = self.span(left, right)
        y0, y1 = self.span(top, bottom)
        w = self.line
        for y in range(y0 + w, y1 - w):
            for x in range(x0 + w, x1 - w):
                self.img[y][x] = colour

    def dot(self, x, y, colour):
        self.fill(x, y, x + 1, y + 1, colour)


def monitor(size):
    c = Canvas(size)
    if size != 16:
        c.boxed(1, 3, 31, 24, FRAME)  # the frame
        c.fill(2, 4, 30, 5, HIGHLIGHT)  # light from the top left
        c.fill(2, 4, 3, 23, HIGHLIGHT)
        c.fill(2, 22, 30, 23, SHADE)
        c.boxed(4, 6, 28, 19, SCREEN)  # the screen
        for i in range(5):  # a glint across the glass
            c.fill(7 + i, 12 - i, 9 + i, 13 - i, GLARE)
        c.fill(25, 20, 27, 22, POWER)  # the power light
        c.boxed(13, 23, 19, 27, FRAME)  # the neck of the stand
        c.boxed(7, 26, 25, 30, FRAME)  # its foot
        c.fill(8, 27, 24, 28, HIGHLIGHT)
    else:
        c.boxed(0, 1, 16, 12, FRAME)
        c.fill(1, 2, 15, 3, HIGHLIGHT)
        c.boxed(2, 3, 14, 10, SCREEN)
        c.fill(4, 6, 6, 7, GLARE)
        c.fill(5, 5, 7, 6, GLARE)
        c.dot(13, 10, POWER)
        c.boxed(6, 11, 10, 14, FRAME)
        c.boxed(3, 13, 13, 16, FRAME)
    return c


def clipboard_badge(c):
    """A clipboard: a brown board, a sheet on it and the metal clip at its top."""
    if c.size != 16:
        c.boxed(18, 14, 31, 32, BOARD)
        c.fill(20, 18, 29, 30, PAPER)
        for y in (21, 24, 27):  # lines of text on the sheet
            c.fill(21, y, 28, y + 1, SHADE)
        c.boxed(21, 12, 28, 17, CLIP)
    else:
        c.boxed(8, 7, 16, 16, BOARD)
        c.fill(9, 9, 15, 15, PAPER)
        c.fill(10, 11, 14, 12, SHADE)
        c.fill(10, 13, 14, 14, SHADE)
        c.boxed(10, 6, 14, 9, CLIP)
    return c


def printer_badge(c):
    """A printer: a sheet going in at the top, the grey body, a printed sheet coming out."""
    if c.size != 16:
        c.boxed(20, 13, 29, 19, PAPER)  # the sheet going in
        c.boxed(16, 18, 32, 27, FRAME)  # the body
        c.fill(17, 19, 31, 20, HIGHLIGHT)
        c.fill(28, 21, 30, 23, POWER)
        c.boxed(19, 25, 29, 32, PAPER)  # the printed sheet
        for y in (27, 29):
            c.fill(21, y, 27, y + 1, SHADE)
    else:
        c.boxed(10, 6, 15, 10, PAPER)
        c.boxed(8, 9, 16, 14, FRAME)
        c.dot(14, 11, POWER)
        c.boxed(9, 12, 15, 16, PAPER)
        c.fill(10, 14, 14, 15, SHADE)
    return c


def disk_badge(c):
    """A floppy disk, the old sign for "save": a red body, its metal shutter and its white label. It
    stays left of the clipboard badge at every size, so the two never overlap."""
    if c.size != 16:
        c.boxed(0, 17, 14, 31, DISK)
        c.fill(3, 18, 11, 23, CLIP)  # the shutter, with its window
        c.fill(8, 19, 10, 22, SHADE)
        c.fill(3, 25, 11, 30, PAPER)  # the label
    else:
        c.boxed(0, 8, 7, 15, DISK)
        c.fill(2, 9, 5, 11, CLIP)
        c.fill(2, 12, 5, 14, PAPER)
    return c


ICONS = {
    "tarnwick.ico": lambda size: monitor(size).img,
    "mode_copy.ico": lambda size: clipboard_badge(monitor(size)).img,
    "mode_print.ico": lambda size: printer_badge(monitor(size)).img,
    "mode_both.ico": lambda size: disk_badge(clipboard_badge(monitor(size))).img,
}


def bmp_entry(img):
    """The image as an icon entry: BITMAPINFOHEADER (height doubled for the mask), palette,
    bottom-up 8-bit pixels, then the 1-bit AND mask (1 = transparent), rows padded to 4 bytes."""
    size = len(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    palette = b"".join(
        struct.pack("<BBBB", *reversed(PALETTE.get(i, (0, 0, 0))), 0) for i in range(256)
    )
    xor_rows = []
    and_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(img):
        xor_rows.append(bytes(row))
        bits = bytearray(mask_stride)
        for x, colour in enumerate(row):
            if colour == CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(bits))
    return header + palette + b"".join(xor_rows) + b"".join(and_rows)


def ico(images):
    entries = [bmp_entry(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for img, data in zip(images, entries):
        size = len(img)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    return out + b"".join(entries)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(ico([draw(size) for size in sorted(SIZES, reverse=True)]))


if __name__ == "__main__":
    main()
