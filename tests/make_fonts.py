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
  woff-pad-bomb  WOFF of the ASCII cut with its kern table, plus one 240 MiB
                 table of zeros that nothing reads
  woff-kern-bomb the same 240 MiB at the end of its kern table instead
  woff-kern-bomb-255  the same with 255 MiB
  gpos-lookups-N Latin-1 with its kern table, and a GPOS of N lookups for
                 the kern feature, each its own entry of the lookup list and
                 all the same pair adjustment: A then V, -100 units each
  gpos-lookups-N-no-kern  the same without a kern table
  many-to-one-kern  every atlas code point maps to A; 32 sorted subtables of
                 10,920 (A, A) pairs, values varying along each
  kern-sorted-twice    one sorted subtable listing A-V twice (400, then
                 -300), and nothing else
  kern-sorted-thrice   a sorted subtable of 8 pairs, A-V among them three
                 times (400, -300, 200)
  kern-unsorted-twice  an unsorted subtable listing A-V twice
  kern-subtables  five subtables: added, overriding, added, vertical (not
                 read), and one of format 2 (not read)
  kern-padded    two subtables followed by 3 MiB of zeros
  seed-gpos      a few glyphs, GPOS kerning kept, small enough to fuzz
  seed-many-to-one  a few glyphs, every atlas code point mapped to one of
                 three, and a sorted subtable of pairs among them
  seed-kern-subtables  a few glyphs, the kern-subtables table among them
"""
import io
import random
import re
import struct
import sys
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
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


def glyph_id(font, char):
    return font.getGlyphID(font.getBestCmap()[ord(char)])


def raw_table(font, tag, data):
    """Puts the bytes in as the font's table `tag`, written as they are."""
    table = DefaultTable(tag)
    table.data = data
    font[tag] = table


def kern_subtable(pairs, coverage=1, form=0):
    """A kern subtable of (left, right, value) pairs in the order given."""
    n = len(pairs)
    selector = n.bit_length() - 1 if n else 0
    search = 6 * (1 << selector) if n else 0
    body = struct.pack(">HHHH", n, search, selector, 6 * n - search)
    body += b"".join(struct.pack(">HHh", l, r, v) for l, r, v in pairs)
    return struct.pack(">HHH", 0, 6 + len(body), coverage | form << 8) + body


def kern_table(subtables):
    return struct.pack(">HH", 0, len(subtables)) + b"".join(subtables)


def by_key(pairs):
    """Sorted as a binary search wants them; equal pairs keep their order."""
    return sorted(pairs, key=lambda p: (p[0], p[1]))


def kern_cut(unicodes, kern):
    """The cut without kerning of its own, and `kern` as its kern table."""
    font = cut(unicodes, drop=["kern", "GPOS", "GSUB", "GDEF"])
    raw_table(font, "kern", kern(font))
    return font


def ids(font, chars):
    return [glyph_id(font, c) for c in chars]


def sorted_twice(font):
    a, v = ids(font, "AV")
    return kern_table([kern_subtable([(a, v, 400), (a, v, -300)])])


def sorted_thrice(font):
    a, v, t, o, w, y = ids(font, "AVToWy")
    pairs = [(a, t, -50), (a, v, 400), (a, v, -300), (a, v, 200), (a, w, -30), (t, o, -80),
             (v, a, -60), (y, o, 20)]
    return kern_table([kern_subtable(by_key(pairs))])


def unsorted_twice(font):
    a, v, t, o = ids(font, "AVTo")
    pairs = by_key([(a, v, 400), (a, v, -300), (t, o, -80), (v, a, -60)])
    return kern_table([kern_subtable(pairs[-1:] + pairs[:-1])])


def subtables(font):
    a, v, t, o, w = ids(font, "AVToW")
    return kern_table([
        kern_subtable(by_key([(a, v, -400), (t, o, -200)])),
        kern_subtable([(a, v, -100)], coverage=1 | 8),
        kern_subtable(by_key([(a, v, -50), (a, w, -70)])),
        kern_subtable([(t, o, 300)], coverage=0),
        kern_subtable([(t, o, 300)], form=2),
    ])


def padded(font):
    a, v, t, o = ids(font, "AVTo")
    table = kern_table([kern_subtable(by_key([(a, v, -400), (t, o, -200)])),
                        kern_subtable([(a, v, 100)])])
    return table + bytes(3 << 20)


def map_all_to(font, char, unicodes):
    """Every code point of `unicodes` maps to the glyph of `char`."""
    name = font.getBestCmap()[ord(char)]
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {c: name for c in unicodes}


def many_to_one(path):
    def kern(font):
        a = glyph_id(font, "A")
        return kern_table([kern_subtable([(a, a, 10 * ((7 * i + 13 * t) % 201 - 100))
                                          for i in range(10920)])
                           for t in range(32)])
    font = kern_cut(ASCII, kern)
    map_all_to(font, "A", LATIN1)
    font.save(path)


def gpos_lookups(count, first, second, value):
    """A GPOS whose kern feature (script DFLT) lists `count` lookups, each an
    entry of its own in the lookup list, all pointing at one PairPos lookup
    that moves `second` after `first` by `value` units."""
    langsys = struct.pack(">HHHH", 0, 0xFFFF, 1, 0)
    script_list = struct.pack(">H4sHHH", 1, b"DFLT", 8, 4, 0) + langsys
    feature_list = (struct.pack(">H4sHHH", 1, b"kern", 8, 0, count)
                    + struct.pack(">%dH" % count, *range(count)))
    coverage = struct.pack(">HHH", 1, 1, first)
    pair_set = struct.pack(">HHh", 1, second, value)
    pair_pos = struct.pack(">HHHHHH", 1, 12, 0x0004, 0, 1, 12 + len(coverage)) + coverage + pair_set
    lookup = struct.pack(">HHHH", 2, 0, 1, 8) + pair_pos
    lookup_list = (struct.pack(">H", count) + struct.pack(">%dH" % count, *([2 + 2 * count] * count))
                   + lookup)
    scripts = 10
    features = scripts + len(script_list)
    lookups = features + len(feature_list)
    return (struct.pack(">HHHHH", 1, 0, scripts, features, lookups) + script_list + feature_list
            + lookup_list)


def many_lookups(path, count, keep_kern):
    font = cut(LATIN1, drop=["GPOS", "GSUB", "GDEF"] + ([] if keep_kern else ["kern"]))
    raw_table(font, "GPOS", gpos_lookups(count, glyph_id(font, "A"), glyph_id(font, "V"), -100))
    font.save(path)


def seed_many_to_one(path):
    def kern(font):
        a, v, o = ids(font, "AVo")
        return kern_table([kern_subtable(by_key([(a, a, -40), (a, v, -80), (a, v, 30), (v, o, 20),
                                                 (o, o, 10)]))])
    font = kern_cut([ord(c) for c in "AVo"], kern)
    name = {c: font.getBestCmap()[ord(c)] for c in "AVo"}
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {c: name["AVo"[c % 3]] for c in LATIN1}
    font.save(path)


def woff_bomb(path, tag=b"zzzz", size=1 << 30, base=None):
    sfnt = io.BytesIO()
    (base or cut(ASCII)).save(sfnt)
    sfnt = sfnt.getvalue()
    count = struct.unpack(">H", sfnt[4:6])[0]
    tables = []
    for i in range(count):
        table, checksum, offset, length = struct.unpack(">4sIII", sfnt[12 + 16 * i:28 + 16 * i])
        if table != tag:
            tables.append((table, checksum, sfnt[offset:offset + length], length))
            continue
        # The table's own bytes, then zeros up to `size`.
        deflater = zlib.compressobj(9)
        own = sfnt[offset:offset + length]
        zeros = bytes(1 << 24)
        rest = size - len(own)
        body = deflater.compress(own)
        body += b"".join(deflater.compress(zeros) for _ in range(rest // len(zeros)))
        body += deflater.compress(bytes(rest % len(zeros))) + deflater.flush()
        tables.append((table, checksum, body, size))
    if tag not in [t[0] for t in tables]:
        deflater = zlib.compressobj(9)
        zeros = bytes(1 << 24)
        bomb = b"".join(deflater.compress(zeros) for _ in range(size // len(zeros))) + deflater.flush()
        tables.append((tag, 0, bomb, size))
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


KERN_CASES = {
    "kern-sorted-twice": sorted_twice,
    "kern-sorted-thrice": sorted_thrice,
    "kern-unsorted-twice": unsorted_twice,
    "kern-subtables": subtables,
    "kern-padded": padded,
}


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
    elif kind == "woff-pad-bomb":
        woff_bomb(out, size=240 << 20, base=cut(ASCII, drop=["GPOS"]))
    elif kind == "woff-kern-bomb":
        woff_bomb(out, tag=b"kern", size=240 << 20, base=cut(ASCII, drop=["GPOS"]))
    elif kind == "woff-kern-bomb-255":
        woff_bomb(out, tag=b"kern", size=255 << 20, base=cut(ASCII, drop=["GPOS"]))
    elif re.fullmatch(r"gpos-lookups-\d+(-no-kern)?", kind):
        many_lookups(out, int(kind.split("-")[2]), not kind.endswith("-no-kern"))
    elif kind == "many-to-one-kern":
        many_to_one(out)
    elif kind in KERN_CASES:
        kern_cut(LATIN1, KERN_CASES[kind]).save(out)
    elif kind == "seed-gpos":
        save(cut([ord(c) for c in "AVTo. "], drop=["kern", "GSUB", "GDEF", "MATH", "FFTM"]), out)
    elif kind == "seed-many-to-one":
        seed_many_to_one(out)
    elif kind == "seed-kern-subtables":
        kern_cut([ord(c) for c in "AVToW"], subtables).save(out)
    else:
        sys.exit("unknown kind " + kind)


main()
