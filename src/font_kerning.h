// Internal: a font's kerning between the atlas's glyphs, read once at load
// with no GL involved: from GPOS when the font kerns there (each pair shaped
// by HarfBuzz, as shaping text with it would), else from its kern table (as
// FreeType's kerning call finds the pairs); whole pixels, rounded as
// FreeType rounds kerning.
#ifndef BATCH2D_FONT_KERNING_H
#define BATCH2D_FONT_KERNING_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_atlas.h"

// The kerning of `face`, its pixel size set, between the glyphs of the
// atlas's slots (indices[slot]; 0 where the font has none) into m->kerning
// (malloc'd, FONT_GLYPHS x FONT_GLYPHS; NULL when no pair kerns) and
// m->kerning_source, and what it took into *report. NULL, or the reason it
// failed ("Out of memory" also when FreeType's memory, face->memory,
// refused the kern table's copy).
const char* read_kerning(FT_Face face, const FT_UInt* indices, FontMetrics* m,
                         KerningReport* report);

#endif
