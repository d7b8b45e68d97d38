// text.h - text drawn from a font's atlas (font.h).
//
// The fragment shader reads a texel's coverage from the atlas's .r and
// multiplies it into the tint's alpha, so text drawn at integer positions is
// pixel-exact.
//
// Text has a batch of its own, text_batch, made by setup_text after
// create_window. One submission carries glyphs of one font: the batch
// submits early when the font changes or its vertices run out (416 glyphs).
// In call order (set_draw_order) text lies over what was drawn before it,
// whatever the fonts. In the default batch order batches submit in creation
// order, so text drawn in the same frame as quads lands on top only if
// setup_text ran after their set-up calls (or after a flush), and an early
// submission draws at once, under whatever the other batches submit later
// in the frame: there, draw the text of one font together, after the quads
// it must cover are flushed if it is not the last font.
// The atlas is bound to texture unit 32, above the units of the
// textured quads, so text never disturbs their slots.
//
// The program comes from "assets/text.vert" and "assets/text.frag": inputs
// Position, Tint, TexCoord at locations 0 to 2, camera block at uniform
// binding 0, the atlas sampler bound to unit 32.
//
// Not here: wrapping, layout beyond lines.
#ifndef BATCH2D_TEXT_H
#define BATCH2D_TEXT_H

#include <batch2d/batch.h>
#include <batch2d/font.h>
#include <batch2d/vecmath.h>

// Texture unit the atlas is bound to while text is drawn.
#define TEXT_ATLAS_UNIT 32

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

// Creates text_batch and its program.
void setup_text(void);
// Draws UTF-8 text with the top-left corner of its box at pos (window
// coordinates, y downwards); '\n' starts a line one line height down.
void draw_text(Font* font, const char* utf8, vec2 pos, vec4 tint);
// Width and height of the box draw_text fills: the widest line's advances
// with kerning, and line_height per line. Ink may overhang it by a glyph's
// side bearing (italics, a negative left bearing).
vec2 measure_text(Font* font, const char* utf8);

#endif
