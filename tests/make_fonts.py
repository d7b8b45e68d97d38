#!/usr/bin/env python3
"""Writes one test font cut from the installed DejaVu Sans, so that no font
is committed: make_fonts.py KIND OUT.

  gpos-only      printable ASCII and Latin-1, kerning in GPOS alone
  kern-only      the same, kerning in the kern table alone
  unsorted-kern  kern table of 32 subtables of 10,920 pairs each, unsorted;
                 one pair of the subtable in the middle kerns A and V by -150
  broken-q       ASCII, with Q a composite glyph of glyph 0xFFFE
  no-space       ASCII and Latin-1 without U+0020 (U+00A0 kept)
  no-spaces      ASCII and Latin-1 without U+0020 and U+00A0
  woff-bomb      WOFF of the ASCII cut plus one 1 GiB table of zeros
                 deflated to about 1 MB
"""
import io
import random
import struct
import sys
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ASCII = list(range(0x20, 0x7F))
LATIN1 = ASCII + list(range(0xA0, 0x100))


def cut(unicodes, drop=(), legacy_kern=True):
    options = subset.Options()
    options.legacy_kern = legacy_kern
    options.layout_features = ["*"]
    options.drop_tables += list(drop)
    options.notdef_outline = True
    font = TTFont(DEJAVU)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    return font


def save(font, path):
    font.save(path)


def unsorted_kern(path):
    font = TTFont(DEJAVU)
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    a, v = cmap[ord("A")], cmap[ord("V")]
    rng = random.Random(19)
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = []
    # Pairs among glyphs past Latin-1, none of them A-V; each subtable its own.
    others = [g for g in order[300:] if g not in (a, v)]
    for t in range(32):
        table = KernTable_format_0()
        table.version = 0
        table.coverage = 1
        table.format = 0
        table.tupleIndex = None
        pairs = {}
        while len(pairs) < 10920 - (1 if t == 16 else 0):
            pairs[(rng.choice(others), rng.choice(others))] = rng.randint(-100, 100)
        if t == 16:
            pairs[(a, v)] = -150
        table.kernTable = pairs
        kern.kernTables.append(table)
    font["kern"] = kern
    for tag in ("GPOS", "GSUB", "GDEF"):
        if tag in font:
            del font[tag]
    font.save(path)
    # fontTools sorts the pairs when it writes them: shuffle each subtable's.
    data = bytearray(open(path, "rb").read())
    reader = TTFont(path)
    offset = reader.reader.tables["kern"].offset
    count = struct.unpack(">H", data[offset + 2:offset + 4])[0]
    at = offset + 4
    for _ in range(count):
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        pairs = struct.unpack(">H", data[at + 6:at + 8])[0]
        first = at + 14
        records = [bytes(data[first + 6 * i:first + 6 * i + 6]) for i in range(pairs)]
        rng.shuffle(records)
        data[first:first + 6 * pairs] = b"".join(records)
        at += length
    open(path, "wb").write(bytes(data))


def broken_q(path):
    font = cut(ASCII)
    glyf = font["glyf"]
    name = font.getBestCmap()[ord("Q")]
    font.save(path)
    data = bytearray(open(path, "rb").read())
    reader = TTFont(path)
    index = reader.getGlyphID(name)
    long_loca = reader["head"].indexToLocFormat == 1
    loca = reader.reader.tables["loca"].offset
    if long_loca:
        start = struct.unpack(">I", data[loca + 4 * index:loca + 4 * index + 4])[0]
    else:
        start = 2 * struct.unpack(">H", data[loca + 2 * index:loca + 2 * index + 2])[0]
    at = reader.reader.tables["glyf"].offset + start
    # One component, glyph 0xFFFE, word offsets 0, 0: far shorter than Q's own.
    composite = struct.pack(">hhhhh", -1, 0, 0, 100, 100) + struct.pack(">HHhh", 0x0003, 0xFFFE, 0, 0)
    data[at:at + len(composite)] = composite
    del glyf
    open(path, "wb").write(bytes(data))


def woff_bomb(path):
    sfnt = io.BytesIO()
    cut(ASCII).save(sfnt)
    sfnt = sfnt.getvalue()
    count = struct.unpack(">H", sfnt[4:6])[0]
    tables = []
    for i in range(count):
        tag, checksum, offset, length = struct.unpack(">4sIII", sfnt[12 + 16 * i:28 + 16 * i])
        tables.append((tag, checksum, sfnt[offset:offset + length], length))
    size = 1 << 30
    deflater = zlib.compressobj(9)
    zeros = bytes(1 << 24)
    bomb = b"".join(deflater.compress(zeros) for _ in range(size // len(zeros))) + deflater.flush()
    tables.append((b"zzzz", 0, bomb, size))
    tables.sort()
    header_size = 44 + 20 * len(tables)
    directory = b""
    body = b""
    total_sfnt = 12 + 16 * len(tables)
    for tag, checksum, data, orig in tables:
        directory += struct.pack(">4sIIII", tag, header_size + len(body), len(data), orig, checksum)
        body += data + bytes(-len(data) % 4)
        total_sfnt += orig + (-orig % 4)
    length = header_size + len(body)
    header = struct.pack(">4sIIHHIHHIIIII", b"wOFF", 0x00010000, length, len(tables), 0,
                         total_sfnt, 1, 0, 0, 0, 0, 0, 0)
    open(path, "wb").write(header + directory + body)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "gpos-only":
        save(cut(LATIN1, drop=["kern"]), out)
    elif kind == "kern-only":
        save(cut(LATIN1, drop=["GPOS"]), out)
    elif kind == "unsorted-kern":
        unsorted_kern(out)
    elif kind == "broken-q":
        broken_q(out)
    elif kind == "no-space":
        save(cut([c for c in LATIN1 if c != 0x20]), out)
    elif kind == "no-spaces":
        save(cut([c for c in LATIN1 if c not in (0x20, 0xA0)]), out)
    elif kind == "woff-bomb":
        woff_bomb(out)
    else:
        sys.exit("unknown kind " + kind)


main()
