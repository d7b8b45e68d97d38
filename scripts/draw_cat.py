#!/usr/bin/env python3
"""Draws the demo's cat (assets/cat.png): a cat's face on a transparent
background, supersampled for smooth edges. Needs only the standard library."""
import math
import struct
import sys
import zlib

SIZE = 128
SS = 4  # samples per pixel along each axis

FUR = (235, 150, 60, 255)
STRIPE = (190, 100, 30, 255)
EAR_INNER = (245, 170, 180, 255)
EYE = (120, 200, 90, 255)
PUPIL = (20, 20, 20, 255)
NOSE = (230, 110, 140, 255)
LINE = (60, 35, 20, 255)
WHITE = (255, 255, 255, 255)


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def near_segment(x, y, a, b, width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py) <= width


def colour_at(x, y):
    """Colour of the point (x, y) in pixel units, y downwards; None if empty."""
    # Whiskers lie on top of everything, reaching past the face.
    for side in (-1, 1):
        for dy in (-4, 2, 8):
            start = (64 + side * 14, 80)
            end = (64 + side * 58, 80 + dy * 1.6)
            if near_segment(x, y, start, end, 0.9):
                return LINE
    # Eyes: white glint, pupil, iris.
    for cx in (44, 84):
        if in_ellipse(x, y, cx + 3, 58, 2.5, 2.5):
            return WHITE
        if in_ellipse(x, y, cx, 62, 3.5, 9):
            return PUPIL
        if in_ellipse(x, y, cx, 62, 10, 10):
            return EYE
    # Nose and mouth.
    if in_triangle(x, y, (57, 74), (71, 74), (64, 82)):
        return NOSE
    if near_segment(x, y, (64, 82), (64, 88), 1.0):
        return LINE
    for side in (-1, 1):
        if near_segment(x, y, (64, 88), (64 + side * 8, 92), 1.0):
            return LINE
    # Ears, inner then outer.
    for side in (-1, 1):
        tip = (64 + side * 44, 8)
        base_a = (64 + side * 12, 40)
        base_b = (64 + side * 50, 52)
        inner_tip = (64 + side * 41, 18)
        inner_a = (64 + side * 20, 40)
        inner_b = (64 + side * 45, 48)
        if in_triangle(x, y, inner_tip, inner_a, inner_b):
            return EAR_INNER
        if in_triangle(x, y, tip, base_a, base_b):
            return FUR
    # Head with three stripes on the forehead.
    if in_ellipse(x, y, 64, 70, 52, 46):
        for sx in (-12, 0, 12):
            if near_segment(x, y, (64 + sx, 26), (64 + sx * 0.7, 40), 2.5):
                return STRIPE
        return FUR
    return None


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter type 0
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = colour_at(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c is not None:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            n = SS * SS
            alpha = acc[3] / n
            if acc[3] > 0:
                rgb = [round(acc[i] / acc[3]) for i in range(3)]
            else:
                # Fur colour under full transparency, so linear filtering at
                # the outline blends towards fur instead of a dark fringe.
                rgb = list(FUR[:3])
            row += bytes(rgb + [round(alpha)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/cat.png"
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, render()))
