#!/usr/bin/env python3
"""Draws Tarnwick's icons, a monitor on a stand, and writes them into resources/.

tarnwick.ico is the program's icon and the tray icon of the desktop (jpg) mode; mode_copy.ico and
mode_print.ico are the tray icons of the clipboard and the printer modes: the same monitor with a
clipboard or a printer in its lower right corner, so the tray tells where the next capture goes.

Each icon has a 32 x 32 and a 16 x 16 entry, each a BMP-encoded 8-bit (256-colour) image with its
AND mask, which every version of Windows reads. Only the standard library is used, so the artwork
can be regenerated anywhere: python3 resources/make_icon.py [folder]
"""

import os
import struct
import sys

# Palette indices. Index 0 is also what the transparent pixels hold; the AND mask hides them.
CLEAR, OUTLINE, FRAME, HIGHLIGHT, SHADE, SCREEN, GLARE, POWER, PAPER, BOARD, CLIP = range(11)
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
}


def blank(size):
    return [[CLEAR] * size for _ in range(size)]


def fill(img, left, top, right, bottom, colour):
    """Fills the pixels with left <= x < right and top <= y < bottom."""
    for y in range(top, bottom):
        for x in range(left, right):
            img[y][x] = colour


def boxed(img, left, top, right, bottom, colour):
    """A filled box with a one-pixel dark outline."""
    fill(img, left, top, right, bottom, OUTLINE)
    fill(img, left + 1, top + 1, right - 1, bottom - 1, colour)


def monitor(size):
    img = blank(size)
    if size == 32:
        boxed(img, 1, 3, 31, 24, FRAME)  # the frame
        fill(img, 2, 4, 30, 5, HIGHLIGHT)  # light from the top left
        fill(img, 2, 4, 3, 23, HIGHLIGHT)
        fill(img, 2, 22, 30, 23, SHADE)
        boxed(img, 4, 6, 28, 19, SCREEN)  # the screen
        for i in range(5):  # a glint across the glass
            fill(img, 7 + i, 12 - i, 9 + i, 13 - i, GLARE)
        fill(img, 25, 20, 27, 22, POWER)  # the power light
        boxed(img, 13, 23, 19, 27, FRAME)  # the neck of the stand
        boxed(img, 7, 26, 25, 30, FRAME)  # its foot
        fill(img, 8, 27, 24, 28, HIGHLIGHT)
    else:
        boxed(img, 0, 1, 16, 12, FRAME)
        fill(img, 1, 2, 15, 3, HIGHLIGHT)
        boxed(img, 2, 3, 14, 10, SCREEN)
        fill(img, 4, 6, 6, 7, GLARE)
        fill(img, 5, 5, 7, 6, GLARE)
        img[10][13] = POWER
        boxed(img, 6, 11, 10, 14, FRAME)
        boxed(img, 3, 13, 13, 16, FRAME)
    return img


def clipboard_badge(img):
    """A clipboard: a brown board, a sheet on it and the metal clip at its top."""
    if len(img) == 32:
        boxed(img, 18, 14, 31, 32, BOARD)
        fill(img, 20, 18, 29, 30, PAPER)
        for y in (21, 24, 27):  # lines of text on the sheet
            fill(img, 21, y, 28, y + 1, SHADE)
        boxed(img, 21, 12, 28, 17, CLIP)
    else:
        boxed(img, 8, 7, 16, 16, BOARD)
        fill(img, 9, 9, 15, 15, PAPER)
        fill(img, 10, 11, 14, 12, SHADE)
        fill(img, 10, 13, 14, 14, SHADE)
        boxed(img, 10, 6, 14, 9, CLIP)
    return img


def printer_badge(img):
    """A printer: a sheet going in at the top, the grey body, a printed sheet coming out."""
    if len(img) == 32:
        boxed(img, 20, 13, 29, 19, PAPER)  # the sheet going in
        boxed(img, 16, 18, 32, 27, FRAME)  # the body
        fill(img, 17, 19, 31, 20, HIGHLIGHT)
        fill(img, 28, 21, 30, 23, POWER)
        boxed(img, 19, 25, 29, 32, PAPER)  # the printed sheet
        for y in (27, 29):
            fill(img, 21, y, 27, y + 1, SHADE)
    else:
        boxed(img, 10, 6, 15, 10, PAPER)
        boxed(img, 8, 9, 16, 14, FRAME)
        img[11][14] = POWER
        boxed(img, 9, 12, 15, 16, PAPER)
        fill(img, 10, 14, 14, 15, SHADE)
    return img


ICONS = {
    "tarnwick.ico": monitor,
    "mode_copy.ico": lambda size: clipboard_badge(monitor(size)),
    "mode_print.ico": lambda size: printer_badge(monitor(size)),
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
            f.write(ico([draw(32), draw(16)]))


if __name__ == "__main__":
    main()
