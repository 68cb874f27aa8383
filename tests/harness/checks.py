"""What a correct capture looks like, checked against what was on the screen when it was taken."""

from __future__ import annotations

from .images import Image, best_offset, quantisation_tables, reference_quantisation

# JPEG at quality 90 over saturated solid blocks: about 1 per channel on average with full-resolution
# colour, about 6 with the usual halved chroma. A crop one pixel off is caught by best_offset, which
# compares the neighbouring placements, rather than by this bound.
JPEG_MEAN_ERROR = 10.0
BLOCK = 32  # the test pattern's block size
# The quality every file the program writes is encoded at.
JPEG_QUALITY = 90


def selection(start: tuple[int, int], end: tuple[int, int]) -> tuple[int, int, int, int]:
    """(left, top, width, height) of the band dragged from start to end."""
    return min(start[0], end[0]), min(start[1], end[1]), abs(end[0] - start[0]), abs(end[1] - start[1])


def _nearest(colour, palette):
    return min(palette, key=lambda p: sum((a - b) ** 2 for a, b in zip(colour, p)))


def check_capture(
    picture: Image,
    screen: Image,
    rect: tuple[int, int, int, int],
    lossless: bool,
    pattern: Image | None = None,
    pattern_origin: tuple[int, int] | None = None,
) -> list[str]:
    """The list of ways `picture` is not the `rect` of `screen`; empty when it is.

    Lossless pictures (the clipboard's) must be identical. JPEG pictures must match closely, best
    at the exact place rather than one pixel off, and every test-pattern block whose middle lies in
    the selection must still show its own colour."""
    left, top, width, height = rect
    problems = []
    if (picture.width, picture.height) != (width, height):
        return [f"size {picture.width}x{picture.height}, expected {width}x{height}"]
    expected = screen.crop(left, top, width, height)
    if lossless:
        differing = picture.differing_pixels(expected)
        if differing:
            first = next(
                (x, y)
                for y in range(height)
                for x in range(width)
                if picture.pixel(x, y) != expected.pixel(x, y)
            )
            problems.append(
                f"{differing} of {width * height} pixels differ from the screen; first at {first}: "
                f"{picture.pixel(*first)} instead of {expected.pixel(*first)}"
            )
        return problems
    error = picture.mean_abs_error(expected)
    if error > JPEG_MEAN_ERROR:
        problems.append(f"mean error {error:.1f} against the screen (allowed {JPEG_MEAN_ERROR})")
    if width >= 8 and height >= 8:
        dx, dy, best = best_offset(picture, screen, left, top, reach=1)
        if (dx, dy) != (0, 0) and best < error - 0.5:
            problems.append(f"matches the screen best {dx:+d},{dy:+d} pixels off (error {best:.1f} vs {error:.1f})")
    if pattern is not None and pattern_origin is not None:
        problems += _check_blocks(picture, rect, pattern, pattern_origin)
    return problems


def _check_blocks(picture, rect, pattern, origin) -> list[str]:
    left, top, width, height = rect
    palette = {pattern.pixel(bx * BLOCK + BLOCK // 2, by * BLOCK + BLOCK // 2)
               for by in range(pattern.height // BLOCK) for bx in range(pattern.width // BLOCK)}
    problems = []
    checked = 0
    for by in range(pattern.height // BLOCK):
        for bx in range(pattern.width // BLOCK):
            # The middle 8x8 of the block, in screen and in capture coordinates.
            sx, sy = origin[0] + bx * BLOCK + 12, origin[1] + by * BLOCK + 12
            cx, cy = sx - left, sy - top
            if cx < 0 or cy < 0 or cx + 8 > width or cy + 8 > height:
                continue
            checked += 1
            want = pattern.pixel(bx * BLOCK + 16, by * BLOCK + 16)
            seen = picture.mean_colour(cx, cy, 8, 8)
            if _nearest(seen, palette) != want:
                problems.append(f"block ({bx}, {by}) reads {tuple(round(v) for v in seen)}, expected {want}")
    if checked == 0 and width >= 40 and height >= 40:
        problems.append("the selection holds no whole pattern block: the case is set up wrongly")
    return problems


def check_quantisation(path, quality: int = JPEG_QUALITY) -> list[str]:
    """The ways the file's quantisation tables differ, byte for byte, from those of libjpeg's encoder
    at `quality` with the same settings; empty when they are the same. The pixels cannot show the
    quality: a file of solid blocks at quality 50 still matches the screen closely."""
    got, want = quantisation_tables(path), list(reference_quantisation(quality))
    if len(got) != len(want):
        return [f"{len(got)} quantisation tables, expected {len(want)} as at quality {quality}"]
    problems = []
    for number, (table, reference) in enumerate(zip(got, want)):
        if table != reference:
            problems.append(f"quantisation table {number} is not the one of quality {quality}: "
                            f"{table.hex()} instead of {reference.hex()}")
    return problems
