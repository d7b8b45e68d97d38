// Fonts and text: a font file rasterised (font_atlas) into its atlas
// texture, and glyph quads of that atlas through the text batch.
#include <batch2d/text.h>

#include <glad/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "always_assert.h"
#include <batch2d/quad.h>
#include "font_atlas.h"
#include "gl_loaded.h"
#include "log.h"
#include "pixel_store.h"
#include <batch2d/slibs.h>
#include "texture_object.h"

static_assert(sizeof(TextVertex) == 36, "TextVertex is uploaded as it lies");

RenderBatch* text_batch = NULL;

Font* load_font(const char* path, int pixel_height)
{
    assert_gl_loaded();
    Font* font = (Font*)sl_calloc(1, sizeof(Font));
    glCreateTextures(GL_TEXTURE_2D, 1, &font->atlas);

    const char* reason = NULL;
    int height = pixel_height;
    if (height < FONT_MIN_PIXEL_HEIGHT || height > FONT_MAX_PIXEL_HEIGHT) {
        reason = "Pixel height outside 1 to 256";
        height = height < FONT_MIN_PIXEL_HEIGHT ? FONT_MIN_PIXEL_HEIGHT : FONT_MAX_PIXEL_HEIGHT;
    }
    size_t size = 0;
    unsigned char* bytes = reason == NULL ? sl_read_file_bytes(path, FONT_MAX_FILE_BYTES,
                                                               FONT_FILE_TOO_LARGE, &size, &reason)
                                          : NULL;
    FontAtlas atlas;
    bool loaded = false;
    if (bytes != NULL) {
        const GLint max_size = max_texture_size();
        // 4096 a side holds any font at the largest pixel height.
        const int side = max_size < 4096 ? (int)max_size : 4096;
        loaded = rasterise_font(bytes, size, height, side, &atlas, &reason);
        free(bytes);
    }
    if (!loaded)
        box_font_atlas(height, &atlas);

    font->pixel_height = height;
    font->fallback = !loaded;
    font->metrics = atlas.metrics;
    const int width = atlas.metrics.atlas_width;
    const int rows = atlas.metrics.atlas_height;

    const GLuint name = font->atlas;
    // Nearest: a glyph drawn 1:1 on the pixel grid reads its exact coverage.
    make_texture_storage(name, GL_R8, GL_NEAREST, width, rows, false);
    // Rows are a power of two of at least 4 bytes: the default unpack
    // alignment of 4 holds.
    const PixelStore store = pixel_store_begin(PIXEL_UNPACK, 4);
    glTextureSubImage2D(name, 0, 0, 0, width, rows, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels);
    pixel_store_end(&store);
    free(atlas.pixels);

    if (loaded)
        log_line(stdout, "[Font %d, %s] Loaded successfully (%d glyphs, %dx%d atlas)", (int)name,
                 path, atlas.glyphs_found, width, rows);
    else
        log_line(stdout, "[Font %d, %s] Failed to load font: %s", (int)name, path, reason);
    if (loaded && atlas.glyphs_failed > 0) {
        log_line(
            stdout,
            "[Font %d, %s] Glyphs that failed to rasterise and draw the box: %d (first U+%04X: "
            "%s)",
            (int)name, path, atlas.glyphs_failed, (unsigned)atlas.first_failed,
            atlas.first_failure);
    }
    if (loaded && atlas.kerning_report.gpos_skipped)
        log_line(stdout,
                 "[Font %d, %s] GPOS kerning skipped: its kern feature reaches %u lookups, more "
                 "than %d; %s",
                 (int)name, path, atlas.kerning_report.gpos_lookups, FONT_GPOS_LOOKUP_CAP,
                 atlas.metrics.kerning_source == FONT_KERNING_KERN ? "kerning from the kern table"
                                                                   : "no kerning");
    return font;
}

// Binds the pending glyphs' atlas just before the draw.
static void text_flush_callback(RenderBatch* batch)
{
    const TextBatchData* data = (const TextBatchData*)batch->data;
    if (data->font != NULL && batch->vertex_count > 0)
        glBindTextureUnit(TEXT_ATLAS_UNIT, data->font->atlas);
}

void setup_text(void)
{
    static const int attribs[] = {3, 4, 2}; // Position, Tint, TexCoord
    RenderBatch* batch = create_primitive_batch(sizeof(TextVertex), QUAD_BATCH_VERTICES,
                                                "assets/text.vert", "assets/text.frag", attribs, 3);
    batch->data = sl_calloc(1, sizeof(TextBatchData));
    batch->flush_callback = text_flush_callback;
    text_batch = batch;
}

// Decodes the code point at *s (which is not the terminator) and moves past
// it. A malformed sequence gives U+FFFD and consumes its longest valid prefix,
// at least one byte; the terminator is never a valid continuation byte, so
// decoding never passes it.
static inline uint32_t next_code_point(const unsigned char** s)
{
    const unsigned char* p = *s;
    const unsigned lead = p[0];
    if (lead < 0x80) {
        *s = p + 1;
        return lead;
    }
    int need = 0;
    uint32_t cp = 0;
    // Bounds of the second byte: they exclude overlong forms, surrogates and
    // code points past U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        *s = p + 1;
        return 0xFFFD;
    }
    p++;
    for (int i = 0; i < need; i++, p++) {
        const unsigned byte = *p;
        if (byte < lo || byte > hi) {
            *s = p;
            return 0xFFFD;
        }
        lo = 0x80;
        hi = 0xBF;
        cp = cp << 6 | (byte & 0x3F);
    }
    *s = p;
    return cp;
}

// One step of a line's layout, shared by drawing and measuring so they
// cannot disagree: decodes the code point at *s (not the terminator or a
// newline) and moves past it, kerns the pen against the previous glyph, and
// returns the glyph's slot. *at is where the glyph stands; *pen moves past
// its advance.
static inline int pen_step(const FontMetrics* m, const unsigned char** s, int* previous, float* pen,
                           float* at)
{
    const int slot = font_glyph_slot(next_code_point(s));
    if (m->kerning != NULL && *previous >= 0)
        *pen += m->kerning[*previous * FONT_GLYPHS + slot];
    *previous = slot;
    *at = *pen;
    *pen += m->glyphs[slot].advance;
    return slot;
}

// Makes font the font of the pending glyphs: one atlas per submission, so
// glyphs of another font go out first.
static inline void use_font(RenderBatch* batch, Font* font)
{
    TextBatchData* data = (TextBatchData*)batch->data;
    if (data->font != font) {
        if (batch->vertex_count > 0)
            flush_batch(batch);
        data->font = font;
    }
}

// The quad of glyph g with its pen at x on the baseline; blank glyphs have none.
static inline void put_glyph(RenderBatch* batch, const Glyph* g, float x, float baseline, vec4 tint)
{
    if (g->width <= 0)
        return;
    const float x0 = x + (float)g->bearing_x;
    const float y0 = baseline - (float)g->bearing_y;
    const float x1 = x0 + (float)g->width;
    const float y1 = y0 + (float)g->height;
    // The corners in the order of the unit quad's two triangles.
    TextVertex* v = (TextVertex*)batch_reserve(batch, 6);
    v[0] = TextVertex{vec3{x0, y0, 0.0f}, tint, vec2{g->uv0.x, g->uv0.y}};
    v[1] = TextVertex{vec3{x0, y1, 0.0f}, tint, vec2{g->uv0.x, g->uv1.y}};
    v[2] = TextVertex{vec3{x1, y1, 0.0f}, tint, vec2{g->uv1.x, g->uv1.y}};
    v[3] = v[0];
    v[4] = v[2];
    v[5] = TextVertex{vec3{x1, y0, 0.0f}, tint, vec2{g->uv1.x, g->uv0.y}};
}

void draw_text(Font* font, const char* utf8, vec2 pos, vec4 tint)
{
    always_assert(text_batch != NULL && "text_batch is null, was setup_text() called?");
    always_assert(font != NULL && utf8 != NULL);
    RenderBatch* batch = text_batch;
    use_font(batch, font);

    const FontMetrics* m = &font->metrics;
    float pen = pos.x;
    float baseline = pos.y + m->ascender;
    int previous = -1;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s != 0) {
        if (*s == '\n') {
            s++;
            pen = pos.x;
            baseline += m->line_height;
            previous = -1;
            continue;
        }
        float at = 0.0f;
        const Glyph* g = &m->glyphs[pen_step(m, &s, &previous, &pen, &at)];
        put_glyph(batch, g, at, baseline, tint);
    }
}

vec2 measure_text(Font* font, const char* utf8)
{
    always_assert(font != NULL && utf8 != NULL);
    const FontMetrics* m = &font->metrics;
    float width = 0.0f;
    float pen = 0.0f;
    int lines = 1;
    int previous = -1;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s != 0) {
        if (*s == '\n') {
            s++;
            width = pen > width ? pen : width;
            pen = 0.0f;
            lines++;
            previous = -1;
            continue;
        }
        float at = 0.0f;
        pen_step(m, &s, &previous, &pen, &at);
    }
    width = pen > width ? pen : width;
    return vec2{width, (float)lines * m->line_height};
}

// --- text boxes ------------------------------------------------------------------

// A place in a text made of runs: the run and the byte within it. Cursors
// are kept settled: never on the terminator of a run that has another
// after it, so two cursors at the same place compare equal.
struct RunCursor {
    int run;
    const unsigned char* p;
};

static inline bool same_place(RunCursor a, RunCursor b) { return a.run == b.run && a.p == b.p; }

static inline void settle(const TextRun* runs, int count, RunCursor* c)
{
    while (*c->p == 0 && c->run + 1 < count) {
        c->run++;
        c->p = (const unsigned char*)runs[c->run].utf8;
    }
}

static inline RunCursor text_start(const TextRun* runs, int count)
{
    RunCursor c = {0, (const unsigned char*)runs[0].utf8};
    settle(runs, count, &c);
    return c;
}

// One line as the breaker found it.
struct BrokenLine {
    RunCursor end;  // just past its last glyph that is not a trailing space
    RunCursor next; // where the next line starts
    float width;    // the pen at end: advances and kerning from the line's start
    bool last;      // the text ends on this line
};

// The line breaker, the only one: text_lines, measure_text_box and the
// drawing of boxes and runs all take their lines from it, so they cannot
// disagree. It walks the glyphs from start with pen_step, as draw_text
// would, and remembers the last place the line may break: before a run of
// spaces that follows a glyph, or just after a '-'. The first glyph to take
// the pen past wrap_width ends the line at that place, or right before
// itself when there is none; a line without a glyph other than a space
// takes that glyph anyway, so every line holds one and the text always
// advances.
static BrokenLine break_line(const FontMetrics* m, const TextRun* runs, int count, RunCursor start,
                             float wrap_width)
{
    const bool wraps = wrap_width > 0.0f;
    RunCursor c = start;
    float pen = 0.0f, at = 0.0f;
    int previous = -1;
    // The pen and the cursor after the last glyph that is not a space.
    float content_width = 0.0f;
    RunCursor content_end = start;
    bool has_content = false;
    BrokenLine opportunity = {};
    bool can_break = false;
    for (;;) {
        const unsigned byte = *c.p;
        if (byte == 0)
            return BrokenLine{content_end, c, content_width, true};
        if (byte == '\n') {
            RunCursor next = {c.run, c.p + 1};
            settle(runs, count, &next);
            return BrokenLine{content_end, next, content_width, false};
        }
        const RunCursor before = c;
        const unsigned char* s = c.p;
        pen_step(m, &s, &previous, &pen, &at);
        c.p = s;
        settle(runs, count, &c);
        if (byte == ' ') {
            // A break here drops the spaces: the next line starts after
            // the last of them.
            if (has_content) {
                opportunity = BrokenLine{content_end, c, content_width, false};
                can_break = true;
            }
            continue;
        }
        if (wraps && pen > wrap_width && has_content) {
            if (can_break)
                return opportunity;
            return BrokenLine{content_end, before, content_width, false};
        }
        has_content = true;
        content_width = pen;
        content_end = c;
        if (byte == '-') {
            opportunity = BrokenLine{c, c, pen, false};
            can_break = true;
        }
    }
}

int text_lines(Font* font, const char* utf8, float wrap_width, TextLine* lines, int max_lines)
{
    always_assert(font != NULL && utf8 != NULL);
    always_assert(max_lines >= 0 && (lines != NULL || max_lines == 0) &&
                  "lines may be NULL only with max_lines 0");
    const TextRun run = {utf8, vec4{0.0f, 0.0f, 0.0f, 0.0f}};
    const unsigned char* base = (const unsigned char*)utf8;
    RunCursor c = text_start(&run, 1);
    int n = 0;
    for (;;) {
        const BrokenLine line = break_line(&font->metrics, &run, 1, c, wrap_width);
        if (n < max_lines)
            lines[n] = TextLine{(int)(c.p - base), (int)(line.end.p - c.p), line.width};
        n++;
        if (line.last)
            return n;
        c = line.next;
    }
}

vec2 measure_text_box(Font* font, const char* utf8, float wrap_width)
{
    always_assert(font != NULL && utf8 != NULL);
    const FontMetrics* m = &font->metrics;
    const TextRun run = {utf8, vec4{0.0f, 0.0f, 0.0f, 0.0f}};
    RunCursor c = text_start(&run, 1);
    float width = 0.0f;
    int n = 0;
    for (;;) {
        const BrokenLine line = break_line(m, &run, 1, c, wrap_width);
        width = line.width > width ? line.width : width;
        n++;
        if (line.last)
            break;
        c = line.next;
    }
    return vec2{width, (float)n * m->line_height};
}

// Draws the runs' lines into box as draw_text_runs says; the caller has
// checked the arguments.
static vec2 draw_box_lines(Font* font, const TextRun* runs, int count, vec4 box, TextAlign align)
{
    RenderBatch* batch = text_batch;
    use_font(batch, font);
    const FontMetrics* m = &font->metrics;
    const float room = box.z > 0.0f ? box.z : 0.0f;
    float baseline = box.y + m->ascender;
    float width = 0.0f;
    int drawn = 0;
    RunCursor c = text_start(runs, count);
    for (;;) {
        if (box.w > 0.0f && (float)(drawn + 1) * m->line_height > box.w)
            break;
        const BrokenLine line = break_line(m, runs, count, c, box.z);
        float x = box.x;
        if (align == TEXT_ALIGN_CENTRE)
            x += floorf((room - line.width) * 0.5f);
        else if (align == TEXT_ALIGN_RIGHT)
            x += room - line.width;
        float pen = 0.0f, at = 0.0f;
        int previous = -1;
        while (!same_place(c, line.end)) {
            const vec4 tint = runs[c.run].tint;
            const unsigned char* s = c.p;
            const Glyph* g = &m->glyphs[pen_step(m, &s, &previous, &pen, &at)];
            c.p = s;
            settle(runs, count, &c);
            put_glyph(batch, g, x + at, baseline, tint);
        }
        width = line.width > width ? line.width : width;
        drawn++;
        if (line.last)
            break;
        c = line.next;
        baseline += m->line_height;
    }
    return vec2{width, (float)drawn * m->line_height};
}

vec2 draw_text_box(Font* font, const char* utf8, vec4 box, TextAlign align, vec4 tint)
{
    always_assert(text_batch != NULL && "text_batch is null, was setup_text() called?");
    always_assert(font != NULL && utf8 != NULL);
    always_assert(align >= TEXT_ALIGN_LEFT && align <= TEXT_ALIGN_RIGHT &&
                  "align is not a TextAlign");
    const TextRun run = {utf8, tint};
    return draw_box_lines(font, &run, 1, box, align);
}

vec2 draw_text_runs(Font* font, const TextRun* runs, int count, vec4 box, TextAlign align)
{
    always_assert(text_batch != NULL && "text_batch is null, was setup_text() called?");
    always_assert(font != NULL && count >= 0 && (runs != NULL || count == 0));
    always_assert(align >= TEXT_ALIGN_LEFT && align <= TEXT_ALIGN_RIGHT &&
                  "align is not a TextAlign");
    for (int i = 0; i < count; i++)
        always_assert(runs[i].utf8 != NULL && "every run needs its text");
    // No runs: the empty text, one empty line.
    static const TextRun none = {"", vec4{0.0f, 0.0f, 0.0f, 0.0f}};
    return count == 0 ? draw_box_lines(font, &none, 1, box, align)
                      : draw_box_lines(font, runs, count, box, align);
}
