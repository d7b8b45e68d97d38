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
// A font's pages (its atlas first) are bound to texture units 32 and up,
// above the units of the textured quads, so text never disturbs their
// slots. Glyphs of several pages of one font go out in one submission:
// each vertex names its page, and the fragment shader selects it as
// textured quads select their slot; a submission whose glyphs all lie in
// the atlas draws with a copy of the program that samples it alone.
//
// The program comes from "assets/text.vert" and "assets/text.frag": inputs
// Position, Tint, TexCoord, Page at locations 0 to 3, camera block at
// uniform binding 0, the page samplers bound to units 32 and up.
//
// Text boxes wrap text at a width and align each line within the box;
// colour runs draw several strings as one text, each in its own tint.
// Drawing, measuring and text_lines share one line breaker, so their lines
// and widths agree bit for bit.
//
// Not here: justification, hyphenation beyond breaking after '-', shaping.
#ifndef BATCH2D_TEXT_H
#define BATCH2D_TEXT_H

#include <batch2d/batch.h>
#include <batch2d/font.h>
#include <batch2d/vecmath.h>

// Texture unit the atlas is bound to while text is drawn.
#define TEXT_ATLAS_UNIT 32

// One vertex of a glyph quad: 40 bytes, no padding.
typedef struct TextVertex {
    vec3 Position;
    vec4 Tint;
    vec2 TexCoord;
    float Page; // the font page the glyph lies in, 0 to FONT_MAX_PAGES - 1
} TextVertex;

// Per-batch data of the text batch (its `data`).
typedef struct TextBatchData {
    Font* font; // the font of the pending glyphs; its pages are bound at submission
    int pages;  // pages 0 to pages - 1 hold the pending glyphs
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

// --- text boxes ------------------------------------------------------------------
//
// Lines break at spaces (the spaces at the break belong to neither line), after
// '-', at '\n', and, inside a word wider than the box, between its glyphs:
// a line ends before the first glyph that would take its width past the
// wrap width, but it always keeps at least one glyph that is not a space, so
// no line is empty for lack of room and no word is dropped. A wrap width
// <= 0 breaks only at '\n'. Spaces at a line's end never count in its width,
// so trailing spaces do not shift centred or right-aligned text; spaces at
// the start of the text or after '\n' do count. Each line starts afresh:
// no kerning against the line before. A line's width is measure_text of its
// bytes, and "" or a trailing '\n' give an empty line, as for measure_text.

typedef enum TextAlign { TEXT_ALIGN_LEFT, TEXT_ALIGN_CENTRE, TEXT_ALIGN_RIGHT } TextAlign;

// One line of a wrapped text: bytes start to start + length of the string
// (trailing spaces and the '\n' excluded), and its width in window units.
typedef struct TextLine {
    int start, length;
    float width;
} TextLine;

// The lines a box wrap_width wide holds: writes the first max_lines of them
// to lines (which may be NULL when max_lines is 0) and returns how many there
// are, which may be more than max_lines.
int text_lines(Font* font, const char* utf8, float wrap_width, TextLine* lines, int max_lines);
// The box those lines fill: the widest line's width, and line_height per line.
vec2 measure_text_box(Font* font, const char* utf8, float wrap_width);
// Draws utf8 wrapped at the width of box = (x, y, width, height), line by
// line down from its top, each line aligned within the width: centred lines
// are offset by a whole number of units (the half of the room left, rounded
// down), so text in a box on whole units stays on the pixel grid; right-
// aligned lines end on the box's right edge. A width <= 0 wraps only at
// '\n' and aligns to x (centred on it, or ending on it). Only lines whose
// whole height fits within the box's height are drawn (height <= 0: all).
// Returns the size of what was drawn, which is measure_text_box(font, utf8,
// width) when every line fits.
vec2 draw_text_box(Font* font, const char* utf8, vec4 box, TextAlign align, vec4 tint);

// A piece of text in a tint of its own.
typedef struct TextRun {
    const char* utf8;
    vec4 tint;
} TextRun;

// Draws count runs as one text, as draw_text_box would draw their
// concatenation: lines break across runs, never at a boundary inside a
// word, and kerning applies between the last glyph of a run and the first
// of the next. Each glyph takes its run's tint. UTF-8 is decoded run by
// run: a sequence cut by a run's end draws the box, as at the end of a
// string. Returns the size of what was drawn.
vec2 draw_text_runs(Font* font, const TextRun* runs, int count, vec4 box, TextAlign align);

#endif
