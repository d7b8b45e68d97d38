// text.h - fonts rasterised by FreeType into one atlas, and text drawn from it.
//
// load_font rasterises printable ASCII and Latin-1 (U+0020-U+007E and
// U+00A0-U+00FF) at one pixel height into a single-channel GL_R8 atlas with
// nearest filtering: the fragment shader reads a texel's coverage from .r and
// multiplies it into the tint's alpha, so a glyph drawn 1:1 at an integer
// position shows exactly the coverage FreeType rendered. A file that cannot
// be opened or is not a font gives a fallback font of the same height whose
// every glyph is a hollow box, and a line says why: failed text stays visible.
//
// Text has a batch of its own, text_batch, made by setup_text after
// create_window. Batches submit in creation order, so text drawn in the same
// frame as quads lands on top only if setup_text ran after their set-up
// calls (or after a flush). One submission carries glyphs of one font: the
// batch submits early when the font changes or its vertices run out (416
// glyphs). An early submission draws at once, under whatever the other
// batches submit later in the frame: draw the text of one font together,
// after the quads it must cover are flushed if it is not the last font.
// The atlas is bound to texture unit 32, above the units of the
// textured quads, so text never disturbs their slots.
//
// The program comes from "assets/text.vert" and "assets/text.frag": inputs
// Position, Tint, TexCoord at locations 0 to 2, camera block at uniform
// binding 0, the atlas sampler bound to unit 32.
//
// Not here: shaping, right-to-left text, wrapping, code points past U+00FF
// (they draw the box), releasing fonts.
#ifndef BATCH2D_TEXT_H
#define BATCH2D_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "batch.h"
#include "vecmath.h"

// Glyph slots of a font: U+0020-U+007E, U+00A0-U+00FF, then the box.
#define FONT_GLYPHS 192
// The slot of the box glyph, drawn for malformed UTF-8 and missing code points.
#define FONT_BOX_GLYPH 191
// Texture unit the atlas is bound to while text is drawn.
#define TEXT_ATLAS_UNIT 32

// One glyph in the atlas. Blank glyphs (the space) have no rectangle.
typedef struct Glyph {
    int x, y;          // top-left texel of its rectangle in the atlas
    int width, height; // rectangle size in texels
    int bearing_x;     // from the pen to the rectangle's left edge
    int bearing_y;     // from the baseline up to the rectangle's top edge
    float advance;     // pen movement to the next glyph
    vec2 uv0, uv1;     // the rectangle's top-left and bottom-right, normalised
} Glyph;

typedef struct Font {
    uint32_t atlas;    // GL_R8 coverage texture, nearest filtering
    int atlas_width;   // texels
    int atlas_height;  // texels
    int pixel_height;  // the size it was rasterised at
    float line_height; // baseline-to-baseline distance
    float ascender;    // from a line's top down to its baseline
    bool fallback;     // true: every glyph is the box
    Glyph glyphs[FONT_GLYPHS];
    // FONT_GLYPHS x FONT_GLYPHS pen adjustments, [left slot][right slot];
    // NULL when the font has no kerning.
    float* kerning;
} Font;

// One vertex of a glyph quad: 36 bytes, no padding.
typedef struct TextVertex {
    vec3 Position;
    vec4 Tint;
    vec2 TexCoord;
} TextVertex;

// Per-batch data of the text batch (its `data`).
typedef struct TextBatchData {
    Font* font; // the font of the pending glyphs; its atlas is bound at submission
} TextBatchData;

// The batch of draw_text; NULL until setup_text.
extern RenderBatch* text_batch;

// Pixel heights load_font accepts; others fail and fall back to the nearest.
#define FONT_MIN_PIXEL_HEIGHT 1
#define FONT_MAX_PIXEL_HEIGHT 256
// Largest font file load_font reads.
#define FONT_MAX_FILE_BYTES (64u << 20)

// The font at path rasterised at pixel_height, or the box font; never NULL.
// Needs the GL context. Prints one line either way.
Font* load_font(const char* path, int pixel_height);
// Creates text_batch and its program.
void setup_text(void);
// Draws UTF-8 text with the top-left corner of its box at pos (window
// coordinates, y downwards); '\n' starts a line one line height down.
void draw_text(Font* font, const char* utf8, vec2 pos, vec4 tint);
// Width and height of the box draw_text fills: the widest line's advances
// with kerning, and line_height per line. Ink may overhang it by a glyph's
// side bearing (italics, a negative left bearing).
vec2 measure_text(Font* font, const char* utf8);

// The glyph slot of a code point: its own, or FONT_BOX_GLYPH.
inline int font_glyph_slot(uint32_t code_point)
{
    if (code_point >= 0x20 && code_point <= 0x7E)
        return (int)code_point - 0x20;
    if (code_point >= 0xA0 && code_point <= 0xFF)
        return (int)code_point - 0xA0 + 95;
    return FONT_BOX_GLYPH;
}

// The code point of a glyph slot below FONT_BOX_GLYPH.
inline uint32_t font_slot_code_point(int slot)
{
    return slot < 95 ? (uint32_t)slot + 0x20 : (uint32_t)(slot - 95) + 0xA0;
}

#endif
