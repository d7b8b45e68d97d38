// Fuzz target: a font's bytes from memory into the atlas, as load_font hands
// a file's bytes to FreeType, without the GL upload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "font_atlas.h"

#define SLIBS_IMPLEMENTATION
#include <batch2d/slibs.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The pixel height follows from the length, so that every input is a
    // plain font file and heights from 1 to 64 are all reached.
    const int pixel_height = 1 + (int)(size % 64);
    FontAtlas atlas;
    const char* reason = "unset";
    if (!rasterise_font(data, size, pixel_height, 4096, &atlas, &reason)) {
        if (reason == NULL || atlas.pixels != NULL || atlas.metrics.kerning != NULL)
            abort();
        return 0;
    }
    // The kerning read's work is bounded whatever the file: GPOS is shaped
    // only under the lookup cap, and each kern subtable writes each slot
    // pair at most once.
    const KerningReport& work = atlas.kerning_report;
    const size_t slot_pairs = (size_t)FONT_BOX_GLYPH * FONT_BOX_GLYPH;
    if (work.pairs_shaped > slot_pairs || (work.gpos_skipped && work.pairs_shaped > 0) ||
        work.kern_slot_writes > 32 * slot_pairs)
        abort();
    if (atlas.metrics.atlas_width < 4 || atlas.metrics.atlas_height < 4 ||
        atlas.metrics.atlas_width > 4096 || atlas.metrics.atlas_height > 4096)
        abort();
    // Every glyph's rectangle lies inside the atlas; reading its texels
    // shows uninitialised or out-of-bounds ones to the sanitizers.
    unsigned sum = 0;
    for (const Glyph& g : atlas.metrics.glyphs) {
        if (g.width < 0 || g.height < 0 || g.x < 0 || g.y < 0 ||
            g.x + g.width > atlas.metrics.atlas_width ||
            g.y + g.height > atlas.metrics.atlas_height)
            abort();
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++)
                sum += atlas.pixels[(size_t)(g.y + y) * (size_t)atlas.metrics.atlas_width +
                                    (size_t)(g.x + x)];
    }
    if (atlas.metrics.kerning != NULL)
        for (size_t i = 0; i < (size_t)FONT_GLYPHS * FONT_GLYPHS; i++)
            sum += (unsigned)(int)atlas.metrics.kerning[i];
    volatile unsigned sink = sum;
    (void)sink;
    free(atlas.pixels);
    free(atlas.metrics.kerning);
    return 0;
}
