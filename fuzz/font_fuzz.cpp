// Fuzz target: a font's bytes from memory into the atlas, as load_font hands
// a file's bytes to FreeType, without the GL upload; then UTF-8 text drawn
// through the glyphs rasterised on demand, into CPU pages that a shelf
// packer fills in place of the GL pages.
//
// Input: the font file, whose last byte n says that the n bytes before it
// are also the text (FreeType reads tables by their offsets, so trailing
// bytes leave the font as it was).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font_atlas.h"
#include "font_glyphs.h"

#define SLIBS_IMPLEMENTATION
#include <batch2d/slibs.h>

namespace
{

// CPU pages packed in shelves with one texel of padding, as the library's
// pages are padded: place checks that each rectangle fits its page, upload
// that it writes the rectangle just placed and that its coverage is readable.
const int page_side = 256;
const int padding = 1;

struct ShelfPages {
    unsigned char* pixels[FONT_MAX_PAGES]; // [0] unused: page 0 is the atlas
    int count;                             // pages opened, from 1
    int x, y, shelf_height;                // the open page's pen and shelf
    GlyphPlace last;
    int last_width, last_height;
    unsigned sum;
};

GlyphPlaceStatus shelf_place(void* user, int width, int height, GlyphPlace* place)
{
    ShelfPages* p = (ShelfPages*)user;
    if (width <= 0 || height <= 0)
        abort();
    const int w = width + 2 * padding, h = height + 2 * padding;
    if (w > page_side || h > page_side)
        return GLYPH_TOO_LARGE;
    if (p->count > 0 && p->x + w > page_side) {
        p->x = 0;
        p->y += p->shelf_height;
        p->shelf_height = 0;
    }
    if (p->count == 0 || p->y + h > page_side) {
        if (p->count + 1 >= FONT_MAX_PAGES)
            return GLYPH_NO_ROOM;
        p->count = p->count == 0 ? 1 : p->count + 1;
        p->pixels[p->count] = (unsigned char*)calloc((size_t)page_side * page_side, 1);
        p->x = p->y = p->shelf_height = 0;
    }
    *place = GlyphPlace{p->count, p->x + padding, p->y + padding};
    p->x += w;
    if (h > p->shelf_height)
        p->shelf_height = h;
    p->last = *place;
    p->last_width = width;
    p->last_height = height;
    return GLYPH_PLACED;
}

void shelf_upload(void* user, const GlyphPlace* place, const unsigned char* coverage, int width,
                  int height)
{
    ShelfPages* p = (ShelfPages*)user;
    if (coverage == NULL || place->page != p->last.page || place->x != p->last.x ||
        place->y != p->last.y || width != p->last_width || height != p->last_height)
        abort();
    unsigned char* page = p->pixels[place->page];
    for (int y = 0; y < height; y++) {
        memcpy(page + (size_t)(place->y + y) * page_side + place->x, coverage + (size_t)y * width,
               (size_t)width);
        for (int x = 0; x < width; x++)
            p->sum += coverage[(size_t)y * width + x];
    }
}

// The next code point of s[*at..size): a malformed or cut sequence gives
// U+FFFD, which draws the box, and skips its lead byte.
uint32_t next_code_point(const uint8_t* s, size_t size, size_t* at)
{
    const uint8_t b = s[(*at)++];
    if (b < 0x80)
        return b;
    int n = -1; // continuation bytes
    if (b >= 0xC2 && b <= 0xDF)
        n = 1;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 2;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 3;
    if (n < 0)
        return 0xFFFD;
    uint32_t c = b & (0x3Fu >> n);
    for (int i = 0; i < n; i++) {
        if (*at + i >= size || (s[*at + i] & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (s[*at + i] & 0x3Fu);
    }
    const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0xFFFD;
    *at += (size_t)n;
    return c;
}

// Lays the text out as drawing does: each code point's glyph, kerned with
// the one before. Checks each glyph against its page and returns the ids
// seen, in order, into ids (at most `size` of them).
size_t lay_out(FontGlyphs* glyphs, const ShelfPages& pages, const uint8_t* text, size_t size,
               int* ids, float* pen)
{
    size_t count = 0;
    int previous = -1;
    for (size_t at = 0; at < size;) {
        const int id = font_glyph_id(glyphs, next_code_point(text, size, &at));
        if (id < 0 || (id >= FONT_GLYPHS && (size_t)(id - FONT_GLYPHS) >= glyphs->entries.size))
            abort();
        const Glyph* g = font_glyph_of(glyphs, id);
        const int page = font_glyph_page(glyphs, id);
        // The atlas's glyphs are on page 0, as are blank on-demand ones
        // (no rectangle); the others on a page the sink opened.
        const bool blank = g->width == 0 || g->height == 0;
        if (page < 0 || page > pages.count || (id < FONT_GLYPHS && page != 0) ||
            (id >= FONT_GLYPHS && !blank && page == 0))
            abort();
        if (page > 0 &&
            (g->width < 0 || g->height < 0 || g->x < padding || g->y < padding ||
             g->x + g->width + padding > page_side || g->y + g->height + padding > page_side))
            abort();
        if (previous >= 0)
            *pen += font_pair_kerning(glyphs, previous, id);
        *pen += g->advance;
        previous = id;
        ids[count++] = id;
    }
    return count;
}

// The text drawn twice, a fallback face (the same file) added between: the
// second pass rasterises nothing new for code points the first resolved to
// a glyph, and gives them the same ids.
void draw_text_on_demand(const uint8_t* font_bytes, size_t font_size, const FontMetrics* metrics,
                         FT_FaceRec_* face, unsigned char* face_bytes, int pixel_height,
                         const uint8_t* text, size_t text_size)
{
    ShelfPages pages = {};
    FontGlyphs glyphs;
    font_glyphs_init(&glyphs, metrics, face, face_bytes, pixel_height,
                     GlyphPageSink{&pages, shelf_place, shelf_upload, page_side}, 1, "fuzz");
    int* first = (int*)calloc(text_size + 1, sizeof(int));
    int* second = (int*)calloc(text_size + 1, sizeof(int));
    float pen = 0.0f;
    const size_t n = lay_out(&glyphs, pages, text, text_size, first, &pen);
    const size_t rasterised = glyphs.rasterised;
    if (rasterised > n || glyphs.entries.size > rasterised)
        abort();
    // A fallback: the same font opened again, which the box's code points try.
    unsigned char* copy = (unsigned char*)malloc(font_size);
    memcpy(copy, font_bytes, font_size);
    const char* reason = NULL;
    FT_FaceRec_* fallback = font_open_face(copy, font_size, pixel_height, &reason);
    if (fallback != NULL)
        font_glyphs_add_face(&glyphs, fallback, copy);
    else
        free(copy);
    const size_t again = lay_out(&glyphs, pages, text, text_size, second, &pen);
    if (again != n)
        abort();
    for (size_t i = 0; i < n; i++)
        if (first[i] != FONT_BOX_GLYPH && first[i] != second[i])
            abort();
    // Everything is looked up now: a third pass rasterises nothing.
    const size_t before = glyphs.rasterised;
    lay_out(&glyphs, pages, text, text_size, first, &pen);
    if (glyphs.rasterised != before)
        abort();
    volatile float sink_pen = pen;
    volatile unsigned sink_sum = pages.sum;
    (void)sink_pen;
    (void)sink_sum;
    free(first);
    free(second);
    font_glyphs_release(&glyphs);
    for (unsigned char* page : pages.pixels)
        free(page);
}

} // namespace

// The glyphs' lines (a glyph that failed, pages full) go to stdout once per
// font, so once per input here: dropped, as they would drown the fuzzer's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == NULL)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The pixel height follows from the length, so that every input is a
    // plain font file and heights from 1 to 64 are all reached.
    const int pixel_height = 1 + (int)(size % 64);
    FontAtlas atlas;
    const char* reason = "unset";
    // The face reads its own copy, which the glyphs free with it.
    unsigned char* face_bytes = (unsigned char*)malloc(size + 1);
    memcpy(face_bytes, data, size);
    FT_FaceRec_* face = NULL;
    if (!rasterise_font(face_bytes, size, pixel_height, 4096, &atlas, &reason, &face)) {
        if (reason == NULL || atlas.pixels != NULL || atlas.metrics.kerning != NULL || face != NULL)
            abort();
        free(face_bytes);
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
    // A font was read, so size > 0.
    const size_t text_size = data[size - 1] < size ? data[size - 1] : size - 1;
    draw_text_on_demand(data, size, &atlas.metrics, face, face_bytes, pixel_height,
                        data + size - 1 - text_size, text_size);
    free(atlas.pixels);
    free(atlas.metrics.kerning);
    return 0;
}
