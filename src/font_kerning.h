// Internal: a font's kerning between the atlas's glyphs, read once at load
// with no GL involved: from GPOS when the font kerns there (each pair shaped
// by HarfBuzz, as shaping text with it would), else from its kern table (as
// FreeType's kerning call finds the pairs); whole pixels, rounded as
// FreeType rounds kerning.
#ifndef BATCH2D_FONT_KERNING_H
#define BATCH2D_FONT_KERNING_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stddef.h>

#include <batch2d/font.h>

// GPOS kerning is read only when the font's kern feature reaches at most
// this many lookups: shaping applies each to every pair of the atlas's
// glyphs (DejaVu Sans has 2). Past it the kern table is read instead.
#define FONT_GPOS_LOOKUP_CAP 256

// What reading the kerning took: for the load's lines, and for tests and the
// fuzz target to bound the work.
struct KerningReport {
    unsigned gpos_lookups;   // distinct lookups the GPOS kern feature reaches
    bool gpos_skipped;       // more of them than FONT_GPOS_LOOKUP_CAP: not shaped
    size_t pairs_shaped;     // pairs of glyphs HarfBuzz shaped
    size_t kern_entries;     // kern table entries read
    size_t kern_slot_writes; // slot pairs a kern subtable's values were written to
};

// The kerning of `face`, its pixel size set, between the glyphs of the
// atlas's slots (indices[slot]; 0 where the font has none) into m->kerning
// (malloc'd, FONT_GLYPHS x FONT_GLYPHS; NULL when no pair kerns) and
// m->kerning_source, and what it took into *report. NULL, or the reason it
// failed ("Out of memory" also when FreeType's memory, face->memory,
// refused the kern table's copy).
const char* read_kerning(FT_Face face, const FT_UInt* indices, FontMetrics* m,
                         KerningReport* report);

// HarfBuzz's records, so that callers need not include its headers.
struct hb_font_t;
struct hb_buffer_t;

// What kerns pairs of glyphs rasterised after the load: a HarfBuzz font and
// buffer made at the first pair shaped, and kept.
struct PairShaper {
    hb_font_t* font;
    hb_buffer_t* buffer;
};

// Where pairs of `face` kern from, chosen as at load: GPOS when its kern
// feature reaches at most FONT_GPOS_LOOKUP_CAP lookups, else the kern
// table, else nowhere.
FontKerningSource font_pair_kerning_source(FT_Face face);

// The kerning in pixels, rounded as the load's, between the code points
// left and right, whose glyphs in `face` are left_index and right_index:
// shaped as a pair (script and language guessed from the code points,
// left to right) for GPOS, FreeType's kerning call for the kern table.
float font_kern_pair(FT_Face face, FontKerningSource source, PairShaper* shaper, uint32_t left,
                     uint32_t right, FT_UInt left_index, FT_UInt right_index);

// Releases what font_kern_pair made.
void font_release_pair_shaper(PairShaper* shaper);

#endif
