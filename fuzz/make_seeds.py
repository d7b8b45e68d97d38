#!/usr/bin/env python3
"""Writes the small seed images of the image fuzz corpus: one PNG of each
colour type and bit depth the decoder handles."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def stored(raw):
    """A zlib stream of one stored (uncompressed) deflate block."""
    return (b"\x78\x01\x01" + struct.pack("<HH", len(raw), len(raw) ^ 0xFFFF) + raw
            + struct.pack(">I", zlib.adler32(raw)))


def png(width, height, depth, colour_type, rows, palette=None, compress=zlib.compress, before=b""):
    out = b"\x89PNG\r\n\x1a\n" + before
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    raw = b"".join(b"\x00" + r for r in rows)
    out += chunk(b"IDAT", compress(raw)) + chunk(b"IEND", b"")
    return out


def cgbi(raw):
    """Apple's CgBI variant: raw deflate data (one stored block), behind a CgBI
    chunk before IHDR."""
    return stored(raw)[2:-4]


seeds = {
    "grey-1x1.png": png(1, 1, 8, 0, [b"\x80"]),
    "grey-alpha-2x2.png": png(2, 2, 8, 4, [b"\x10\xff\x20\x80", b"\x30\x00\x40\xff"]),
    "rgb-3x2.png": png(3, 2, 8, 2, [bytes(range(9)), bytes(range(9, 18))]),
    "rgba-2x1.png": png(2, 1, 8, 6, [b"\xff\x00\x00\xff\x00\x00\xff\x80"]),
    "palette-4x1.png": png(4, 1, 2, 3, [b"\x1b"], palette=b"\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff"),
    "rgb16-1x1.png": png(1, 1, 16, 2, [b"\x12\x34\x56\x78\x9a\xbc"]),
    "grey1-8x1.png": png(8, 1, 1, 0, [b"\xa5"]),
    # 355 bytes: one palette entry, indices 0 to 255.
    "palette-short-16x16.png": png(16, 16, 8, 3, [bytes(range(16 * r, 16 * r + 16)) for r in range(16)],
                                   palette=b"\x10\x20\x30", compress=stored),
    # A palette of one entry, indices 0 to 3, behind a CgBI chunk.
    "cgbi-palette-4x1.png": png(4, 1, 2, 3, [b"\x1b"], palette=b"\x10\x20\x30", compress=cgbi,
                                before=chunk(b"CgBI", b"\x50\x00\x20\x02")),
}
out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "image")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
