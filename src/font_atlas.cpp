// Fonts rasterised by FreeType into one coverage atlas, with no GL involved:
// raster and pack (the kerning is read in font_kerning.cpp).
#include "font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <batch2d/slibs.h>

#include "budget_alloc.h"
#include "font_kerning.h"

// FreeType's own error texts. Debian builds it without the table behind
// FT_Error_String, so the table is built here from the same list.
struct FreeTypeErrorText {
    int code;
    const char* text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, NULL}}
static const FreeTypeErrorText freetype_error_texts[] =
#include FT_ERRORS_H
;
// clang-format on

static const char* freetype_reason(FT_Error error)
{
    const int base = FT_ERROR_BASE(error);
    for (const FreeTypeErrorText* e = freetype_error_texts; e->text != NULL; e++)
        if (e->code == base)
            return e->text;
    return "unknown FreeType error";
}

static int next_power_of_two(int n)
{
    int p = 4;
    while (p < n)
        p *= 2;
    return p;
}

// The box: a hollow rectangle standing on the baseline, its outline thick
// enough to be seen at any size.
struct BoxShape {
    int width, height, thickness, side;
};

static BoxShape box_shape(int pixel_height)
{
    BoxShape b;
    b.width = pixel_height / 2 > 3 ? (pixel_height + 1) / 2 : 3;
    b.height = (pixel_height * 7 + 5) / 10 > 3 ? (pixel_height * 7 + 5) / 10 : 3;
    b.thickness = pixel_height / 12 > 1 ? pixel_height / 12 : 1;
    b.side = pixel_height / 10 > 1 ? pixel_height / 10 : 1;
    return b;
}

static Glyph box_glyph(BoxShape b, int x, int y)
{
    Glyph g = {};
    g.x = x;
    g.y = y;
    g.width = b.width;
    g.height = b.height;
    g.bearing_x = b.side;
    g.bearing_y = b.height;
    g.advance = (float)(b.width + 2 * b.side);
    return g;
}

static void draw_box(unsigned char* pixels, int stride, BoxShape b, int x, int y)
{
    for (int row = 0; row < b.height; row++)
        for (int col = 0; col < b.width; col++) {
            const bool edge = row < b.thickness || row >= b.height - b.thickness ||
                              col < b.thickness || col >= b.width - b.thickness;
            pixels[(size_t)(y + row) * (size_t)stride + (size_t)(x + col)] = edge ? 255 : 0;
        }
}

static void set_uvs(FontAtlas* out)
{
    // Powers of two: x / width is exact, so texel centres map exactly.
    const float w = (float)out->metrics.atlas_width;
    const float h = (float)out->metrics.atlas_height;
    for (Glyph& g : out->metrics.glyphs) {
        g.uv0 = vec2{(float)g.x / w, (float)g.y / h};
        g.uv1 = vec2{(float)(g.x + g.width) / w, (float)(g.y + g.height) / h};
    }
}

void box_font_atlas(int pixel_height, FontAtlas* out)
{
    *out = FontAtlas{};
    const BoxShape b = box_shape(pixel_height);
    out->metrics.atlas_width = next_power_of_two(b.width);
    out->metrics.atlas_height = next_power_of_two(b.height);
    out->pixels = (unsigned char*)sl_calloc(
        (size_t)out->metrics.atlas_width * (size_t)out->metrics.atlas_height, 1);
    draw_box(out->pixels, out->metrics.atlas_width, b, 0, 0);
    out->metrics.line_height = (float)pixel_height;
    const int ascender = (pixel_height * 4 + 2) / 5;
    out->metrics.ascender = (float)(ascender > b.height ? ascender : b.height);
    for (Glyph& g : out->metrics.glyphs)
        g = box_glyph(b, 0, 0);
    set_uvs(out);
}

// One rendered glyph before packing.
struct GlyphImage {
    unsigned char* coverage; // width * height bytes, or NULL when blank
    bool found;              // drawn as its own glyph (or a blank space), not the box
};

// --- FreeType's memory, within a budget per load --------------------------

// FreeType allocates through these, counted by an allocator of its own, so
// that an allocation that would take what one load holds past
// FONT_MEMORY_BUDGET is refused (a WOFF file can claim a table that inflates
// to gigabytes).
static BudgetAlloc font_budget = BUDGET_ALLOC_INIT(FONT_MEMORY_BUDGET, 0);

static void* font_alloc(FT_Memory, long size)
{
    return size > 0 ? batch2d_budget_malloc(&font_budget, (size_t)size) : NULL;
}

static void font_free(FT_Memory, void* block) { batch2d_budget_free(&font_budget, block); }

static void* font_realloc(FT_Memory, long, long new_size, void* block)
{
    return new_size > 0 ? batch2d_budget_realloc(&font_budget, block, (size_t)new_size) : NULL;
}

static FT_MemoryRec_ font_memory_functions = {NULL, font_alloc, font_free, font_realloc};

static FT_Library freetype = NULL;

// The reason for a FreeType error, or the budget's when that is why.
static const char* load_reason(FT_Error error)
{
    return font_budget.refused ? FONT_TOO_LARGE : freetype_reason(error);
}

// Copies the rendered bitmap of the face's glyph slot as 8-bit coverage.
static const char* copy_bitmap(const FT_Bitmap* bitmap, unsigned char** out)
{
    *out = NULL;
    if (bitmap->width == 0 || bitmap->rows == 0)
        return NULL;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY && bitmap->pixel_mode != FT_PIXEL_MODE_MONO)
        return "Unsupported glyph bitmap format";
    unsigned char* coverage = (unsigned char*)malloc((size_t)bitmap->width * bitmap->rows);
    if (coverage == NULL)
        return "Out of memory";
    const int pitch = bitmap->pitch;
    for (unsigned row = 0; row < bitmap->rows; row++) {
        // A negative pitch stores the rows bottom-up.
        const unsigned char* src =
            pitch >= 0 ? bitmap->buffer + (size_t)row * (size_t)pitch
                       : bitmap->buffer + (size_t)(bitmap->rows - 1 - row) * (size_t)(-pitch);
        unsigned char* dst = coverage + (size_t)row * bitmap->width;
        for (unsigned col = 0; col < bitmap->width; col++) {
            if (bitmap->pixel_mode == FT_PIXEL_MODE_MONO)
                dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else if (bitmap->num_grays == 256)
                dst[col] = src[col];
            else
                dst[col] = (unsigned char)((src[col] * 255u) / (bitmap->num_grays - 1u));
        }
    }
    *out = coverage;
    return NULL;
}

// Renders one glyph into its metrics and coverage. A glyph must fit in a
// square of 4 pixel heights (plus a margin): a hostile outline must not make
// FreeType allocate a huge bitmap.
static const char* render_glyph(FT_Face face, FT_UInt index, int limit, Glyph* glyph,
                                unsigned char** coverage)
{
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
    if (error != 0)
        return load_reason(error);
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if ((box.xMax - box.xMin) / 64 > limit || (box.yMax - box.yMin) / 64 > limit)
            return "Glyph larger than 4 pixel heights";
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        if (error != 0)
            return load_reason(error);
    }
    if ((int)slot->bitmap.width > limit || (int)slot->bitmap.rows > limit)
        return "Glyph larger than 4 pixel heights";
    *glyph = Glyph{};
    glyph->width = (int)slot->bitmap.width;
    glyph->height = (int)slot->bitmap.rows;
    glyph->bearing_x = slot->bitmap_left;
    glyph->bearing_y = slot->bitmap_top;
    // Whole pixels keep every glyph of a line on the pixel grid.
    glyph->advance = roundf((float)slot->advance.x / 64.0f);
    return copy_bitmap(&slot->bitmap, coverage);
}

// Shelf packing in slot order with a one-texel gap. Returns the height used,
// or -1 when a glyph is wider than the atlas.
static int pack(Glyph* glyphs, int width)
{
    int x = 0, y = 0, shelf = 0;
    for (int i = 0; i < FONT_GLYPHS; i++) {
        Glyph& g = glyphs[i];
        // A bitmap without rows or without columns is a blank glyph: no
        // rectangle, so no quad and no extent reaching past the atlas.
        if (g.width == 0 || g.height == 0) {
            g.x = g.y = g.width = g.height = 0;
            continue;
        }
        if (g.width > width)
            return -1;
        if (x + g.width > width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + 1;
        if (g.height > shelf)
            shelf = g.height;
    }
    return y + shelf;
}

static float round_pixels(FT_Pos v) { return roundf((float)v / 64.0f); }

// A space or no-break space the font lacks is blank, never the box: it
// advances as the other one does, or by a quarter of the em.
static void blank_spaces(FT_Face face, FontAtlas* out, GlyphImage* images)
{
    const int space = font_glyph_slot(0x20);
    const int no_break = font_glyph_slot(0xA0);
    const int slots[2] = {space, no_break};
    for (int slot : slots) {
        if (images[slot].found)
            continue;
        const int other = slot == space ? no_break : space;
        Glyph blank = {};
        if (images[other].found)
            blank.advance = out->metrics.glyphs[other].advance;
        else
            blank.advance = roundf((float)face->size->metrics.x_ppem / 4.0f);
        free(images[slot].coverage);
        images[slot].coverage = NULL;
        images[slot].found = true;
        out->metrics.glyphs[slot] = blank;
    }
}

static const char* rasterise(FT_Face face, int pixel_height, int max_side, FontAtlas* out,
                             GlyphImage* images)
{
    out->metrics.line_height = round_pixels(face->size->metrics.height);
    out->metrics.ascender = round_pixels(face->size->metrics.ascender);
    if (out->metrics.line_height <= 0.0f)
        out->metrics.line_height = (float)pixel_height;

    const int limit = 4 * pixel_height + 16;
    FT_UInt indices[FONT_BOX_GLYPH];
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++) {
        indices[slot] = FT_Get_Char_Index(face, font_slot_code_point(slot));
        if (indices[slot] == 0)
            continue;
        const char* reason = render_glyph(face, indices[slot], limit, &out->metrics.glyphs[slot],
                                          &images[slot].coverage);
        if (reason != NULL && font_budget.refused)
            return reason;
        if (reason != NULL) {
            // One broken glyph draws the box; the others are kept.
            if (out->glyphs_failed++ == 0) {
                out->first_failed = font_slot_code_point(slot);
                out->first_failure = reason;
            }
            out->metrics.glyphs[slot] = Glyph{};
            indices[slot] = 0;
            continue;
        }
        images[slot].found = true;
        out->glyphs_found++;
    }
    if (out->glyphs_found == 0 && out->glyphs_failed > 0)
        return out->first_failure;
    blank_spaces(face, out, images);

    const BoxShape b = box_shape(pixel_height);
    out->metrics.glyphs[FONT_BOX_GLYPH] = box_glyph(b, 0, 0);
    for (int width = 64; width <= max_side; width *= 2) {
        const int used = pack(out->metrics.glyphs, width);
        if (used >= 0 && next_power_of_two(used) <= width) {
            out->metrics.atlas_width = width;
            out->metrics.atlas_height = next_power_of_two(used);
            break;
        }
    }
    if (out->metrics.atlas_width == 0)
        return "Glyphs do not fit in the largest atlas";

    out->pixels = (unsigned char*)calloc(
        (size_t)out->metrics.atlas_width * (size_t)out->metrics.atlas_height, 1);
    if (out->pixels == NULL)
        return "Out of memory";
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++) {
        const Glyph& g = out->metrics.glyphs[slot];
        for (int row = 0; row < g.height && images[slot].coverage != NULL; row++)
            memcpy(out->pixels + (size_t)(g.y + row) * (size_t)out->metrics.atlas_width +
                       (size_t)g.x,
                   images[slot].coverage + (size_t)row * (size_t)g.width, (size_t)g.width);
    }
    const Glyph& box = out->metrics.glyphs[FONT_BOX_GLYPH];
    draw_box(out->pixels, out->metrics.atlas_width, b, box.x, box.y);
    // Code points the font lacks draw the box.
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++)
        if (!images[slot].found)
            out->metrics.glyphs[slot] = box;
    set_uvs(out);

    const char* reason = read_kerning(face, indices, &out->metrics, &out->kerning_report);
    return reason != NULL && font_budget.refused ? FONT_TOO_LARGE : reason;
}

// FreeType itself, made once with the budgeted memory functions.
static const char* start_freetype(void)
{
    if (freetype == NULL) {
        FT_Error error = FT_New_Library(&font_memory_functions, &freetype);
        if (error == 0)
            FT_Add_Default_Modules(freetype);
        if (error != 0) {
            freetype = NULL;
            return freetype_reason(error);
        }
    }
    return NULL;
}

FT_FaceRec_* font_open_face(const unsigned char* bytes, size_t size, int pixel_height,
                            const char** reason)
{
    *reason = start_freetype();
    if (*reason != NULL)
        return NULL;
    batch2d_budget_begin(&font_budget);
    if (size > (size_t)FONT_MAX_FILE_BYTES) {
        *reason = FONT_FILE_TOO_LARGE;
        return NULL;
    }
    FT_Face face = NULL;
    FT_Error error = FT_New_Memory_Face(freetype, bytes, (FT_Long)size, 0, &face);
    if (error == 0)
        error = FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height);
    if (error != 0) {
        *reason = load_reason(error);
        if (face != NULL)
            FT_Done_Face(face);
        return NULL;
    }
    return face;
}

GlyphRender rasterise_code_point(FT_FaceRec_* face, uint32_t code_point, int pixel_height,
                                 Glyph* glyph, unsigned char** coverage, uint32_t* index,
                                 const char** reason)
{
    *coverage = NULL;
    *reason = NULL;
    *index = FT_Get_Char_Index(face, code_point);
    if (*index == 0)
        return GLYPH_MISSING;
    batch2d_budget_begin(&font_budget);
    *reason = render_glyph(face, *index, 4 * pixel_height + 16, glyph, coverage);
    if (*reason != NULL) {
        free(*coverage);
        *coverage = NULL;
        return GLYPH_FAILED;
    }
    return GLYPH_RENDERED;
}

bool rasterise_font(const unsigned char* bytes, size_t size, int pixel_height, int max_side,
                    FontAtlas* out, const char** reason, FT_FaceRec_** keep_face)
{
    *out = FontAtlas{};
    *reason = NULL;
    if (keep_face != NULL)
        *keep_face = NULL;
    FT_Face face = font_open_face(bytes, size, pixel_height, reason);
    if (face == NULL)
        return false;
    GlyphImage images[FONT_GLYPHS] = {};
    *reason = rasterise(face, pixel_height, max_side, out, images);
    for (GlyphImage& image : images)
        free(image.coverage);
    if (*reason == NULL && keep_face != NULL)
        *keep_face = face;
    else
        FT_Done_Face(face);
    if (*reason != NULL) {
        free(out->pixels);
        free(out->metrics.kerning);
        *out = FontAtlas{};
        return false;
    }
    return true;
}
