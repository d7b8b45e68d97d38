// Fonts and text: a font file rasterised (font_atlas) into its atlas
// texture, and glyph quads of that atlas through the text batch.
#include <batch2d/text.h>

#include <glad/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "always_assert.h"
#include "atlas_pages.h"
#include <batch2d/quad.h>
#include "font_atlas.h"
#include "font_glyphs.h"
#include "gl_loaded.h"
#include "log.h"
#include "pixel_store.h"
#include "shader_define.h"
#include <batch2d/shaders.h>
#include <batch2d/slibs.h>
#include "texture_object.h"

static_assert(sizeof(TextVertex) == 40, "TextVertex is uploaded as it lies");

RenderBatch* text_batch = NULL;

// The textures of a font's pages: its atlas, then the coverage pages of
// glyphs rasterised later, which the atlas pages pack (padding 1, nearest).
struct FontPageSet {
    int number; // the atlas's texture name, as in the font's lines
    AtlasPages pages;
    uint32_t textures[FONT_MAX_PAGES];
    int count;
};

static GlyphPlaceStatus place_glyph(void* user, int width, int height, GlyphPlace* place)
{
    FontPageSet* set = (FontPageSet*)user;
    AtlasPlace at = {};
    switch (atlas_pages_place(&set->pages, width, height, &at)) {
    case ATLAS_PLACED: break;
    case ATLAS_TOO_LARGE: return GLYPH_TOO_LARGE;
    case ATLAS_OUT_OF_PAGES: return GLYPH_NO_ROOM;
    case ATLAS_NO_STORAGE:
        fatal(stdout, -1, "[Font %d] The GL could not allocate glyph page %d's storage (%dx%d)",
              set->number, set->count, set->pages.page_size, set->pages.page_size);
    }
    if (at.opened)
        set->textures[set->count++] = atlas_pages_texture(&set->pages, at.page);
    *place = GlyphPlace{at.page + 1, at.x, at.y};
    return GLYPH_PLACED;
}

static void upload_glyph(void* user, const GlyphPlace* place, const unsigned char* coverage,
                         int width, int height)
{
    FontPageSet* set = (FontPageSet*)user;
    const AtlasPlace at = {place->page - 1, place->x, place->y, false};
    atlas_pages_upload(&set->pages, &at, coverage, width, height);
}

// The pages and the on-demand glyphs of a font just loaded.
static void start_glyphs(Font* font, FT_Face face, unsigned char* bytes, const char* path)
{
    FontPageSet* set = (FontPageSet*)sl_calloc(1, sizeof(FontPageSet));
    const GLint max_size = max_texture_size();
    const int side = max_size < FONT_PAGE_SIZE ? (int)max_size : FONT_PAGE_SIZE;
    set->number = (int)font->atlas;
    set->pages = atlas_pages_make(AtlasPageFormat{GL_R8, GL_RED, 1}, side, 1, FONT_MAX_PAGES - 1,
                                  GL_NEAREST);
    set->textures[0] = font->atlas;
    set->count = 1;
    font->pages = set;
    font->glyphs = (FontGlyphs*)sl_calloc(1, sizeof(FontGlyphs));
    font_glyphs_init(font->glyphs, &font->metrics, face, bytes, font->pixel_height,
                     GlyphPageSink{set, place_glyph, upload_glyph, side}, (int)font->atlas, path);
    font->glyphs->density = font->density;
}

// Layout in window units: the metrics of an atlas rasterised at density
// pixels per unit, divided by it. Glyph rectangles and bearings stay in
// texels.
static void divide_metrics(FontMetrics* m, float density)
{
    m->line_height /= density;
    m->ascender /= density;
    for (Glyph& g : m->glyphs)
        g.advance /= density;
    if (m->kerning != NULL)
        for (size_t i = 0; i < (size_t)FONT_GLYPHS * FONT_GLYPHS; i++)
            m->kerning[i] /= density;
}

static Font* load_font_at(const char* path, int pixel_height, float density)
{
    Font* font = (Font*)sl_calloc(1, sizeof(Font));
    glCreateTextures(GL_TEXTURE_2D, 1, &font->atlas);

    const char* reason = NULL;
    // Whole pixels: the height FreeType rasterises at.
    const double scaled = (double)pixel_height * density;
    int height = density == 1.0f                          ? pixel_height
                 : scaled < (double)FONT_MIN_PIXEL_HEIGHT ? FONT_MIN_PIXEL_HEIGHT - 1
                 : scaled > (double)FONT_MAX_PIXEL_HEIGHT ? FONT_MAX_PIXEL_HEIGHT + 1
                                                          : (int)lround(scaled);
    if (height < FONT_MIN_PIXEL_HEIGHT || height > FONT_MAX_PIXEL_HEIGHT) {
        reason = density == 1.0f ? "Pixel height outside 1 to 256"
                                 : "Pixel height times density outside 1 to 256";
        height = height < FONT_MIN_PIXEL_HEIGHT ? FONT_MIN_PIXEL_HEIGHT : FONT_MAX_PIXEL_HEIGHT;
    }
    size_t size = 0;
    unsigned char* bytes = reason == NULL ? sl_read_file_bytes(path, FONT_MAX_FILE_BYTES,
                                                               FONT_FILE_TOO_LARGE, &size, &reason)
                                          : NULL;
    FontAtlas atlas;
    bool loaded = false;
    FT_Face face = NULL;
    if (bytes != NULL) {
        const GLint max_size = max_texture_size();
        // 4096 a side holds any font at the largest pixel height.
        const int side = max_size < 4096 ? (int)max_size : 4096;
        // The face stays open, reading the file's bytes, for later glyphs.
        loaded = rasterise_font(bytes, size, height, side, &atlas, &reason, &face);
        if (!loaded) {
            free(bytes);
            bytes = NULL;
        }
    }
    if (!loaded)
        box_font_atlas(height, &atlas);

    if (density != 1.0f)
        divide_metrics(&atlas.metrics, density);
    font->pixel_height = height;
    font->fallback = !loaded;
    font->metrics = atlas.metrics;
    font->density = density;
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
    start_glyphs(font, face, bytes, path);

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

Font* load_font(const char* path, int pixel_height)
{
    assert_gl_loaded();
    return load_font_at(path, pixel_height, 1.0f);
}

Font* load_font_scaled(const char* path, int pixel_height, float density)
{
    assert_gl_loaded();
    always_assert(std::isfinite(density) && density > 0.0f &&
                  "density must be finite and above 0 (window_pixel_ratio)");
    return load_font_at(path, pixel_height, density);
}

void font_add_fallback(Font* font, const char* path)
{
    always_assert(font != NULL && path != NULL);
    const char* reason = NULL;
    size_t size = 0;
    unsigned char* bytes =
        sl_read_file_bytes(path, FONT_MAX_FILE_BYTES, FONT_FILE_TOO_LARGE, &size, &reason);
    FT_Face face = bytes != NULL ? font_open_face(bytes, size, font->pixel_height, &reason) : NULL;
    if (face == NULL) {
        free(bytes);
        log_line(stdout, "[Font %d, %s] Failed to add fallback font: %s", (int)font->atlas, path,
                 reason);
        return;
    }
    font_glyphs_add_face(font->glyphs, face, bytes);
    log_line(stdout, "[Font %d, %s] Fallback %zu added (%ld glyphs)", (int)font->atlas, path,
             font->glyphs->faces.size - (font->glyphs->own_face ? 1 : 0), (long)face->num_glyphs);
}

FontGlyph font_glyph(Font* font, uint32_t code_point)
{
    always_assert(font != NULL);
    const int id = font_glyph_id(font->glyphs, code_point);
    FontGlyph g = {};
    g.glyph = *font_glyph_of(font->glyphs, id);
    g.page = font_glyph_page(font->glyphs, id);
    g.texture = font->pages->textures[g.page];
    if (id == FONT_BOX_GLYPH)
        g.source = FONT_GLYPH_BOX;
    else if (id < FONT_GLYPHS)
        g.source = FONT_GLYPH_OWN;
    else
        g.source =
            font->glyphs->entries.data[id - FONT_GLYPHS].source + (font->glyphs->own_face ? 0 : 1);
    return g;
}

FontGlyphStats font_glyph_stats(const Font* font)
{
    always_assert(font != NULL);
    const FontGlyphs* g = font->glyphs;
    return FontGlyphStats{font->pages->count, g->rasterised,
                          (int)g->faces.size - (g->own_face ? 1 : 0)};
}

uint32_t font_page(const Font* font, int page)
{
    always_assert(font != NULL && page >= 0 && page < font->pages->count &&
                  "font page index out of range");
    return font->pages->textures[page];
}

// The programs of the text batch: [0] for submissions whose glyphs all lie
// in page 0 (one plain sampler), [1] selecting the page per glyph.
static uint32_t text_programs[2] = {0, 0};

// Binds the pending glyphs' pages just before the draw: page 0 alone, or
// every page up to the highest pending, in one call.
static void text_flush_callback(RenderBatch* batch)
{
    TextBatchData* data = (TextBatchData*)batch->data;
    if (data->font != NULL && batch->vertex_count > 0) {
        if (data->pages <= 1)
            glBindTextureUnit(TEXT_ATLAS_UNIT, data->font->atlas);
        else
            glBindTextures(TEXT_ATLAS_UNIT, data->pages, data->font->pages->textures);
    }
    data->pages = 1;
    batch->shader = text_programs[0];
}

void setup_text(void)
{
    static const int attribs[] = {3, 4, 2, 1}; // Position, Tint, TexCoord, Page
    RenderBatch* batch = create_primitive_batch(sizeof(TextVertex), QUAD_BATCH_VERTICES,
                                                "assets/text.vert", "assets/text.frag", attribs, 4);
    text_programs[1] = batch->shader;
    // Same order as every program's: fragment, vertex, link.
    const uint32_t fragment = compile_shader_with_define(
        "assets/text.frag", "#define BATCH2D_TEXT_PLAIN\n", GL_FRAGMENT_SHADER);
    const uint32_t vertex = compile_shader("assets/text.vert", GL_VERTEX_SHADER);
    text_programs[0] = load_shader_program(vertex, fragment, 0);
    batch->shader = text_programs[0];
    TextBatchData* data = (TextBatchData*)sl_calloc(1, sizeof(TextBatchData));
    data->pages = 1;
    batch->data = data;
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
static inline int pen_step(FontGlyphs* m, const unsigned char** s, int* previous, float* pen,
                           float* at)
{
    const int id = font_glyph_id(m, next_code_point(s));
    if (*previous >= 0)
        *pen += font_pair_kerning(m, *previous, id);
    *previous = id;
    *at = *pen;
    *pen += font_glyph_of(m, id)->advance;
    return id;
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

// The quad of glyph `id` with its pen at x on the baseline; blank glyphs have
// none. A font of another density than 1 has its texels land on whole
// pixels of that density: the pen and the baseline go to the nearest.
static inline void put_glyph(RenderBatch* batch, const FontGlyphs* m, int id, float density,
                             float x, float baseline, vec4 tint)
{
    const Glyph* g = font_glyph_of(m, id);
    if (g->width <= 0)
        return;
    const int page = font_glyph_page(m, id);
    const float p = (float)page;
    float x0, y0, x1, y1;
    if (density == 1.0f) {
        x0 = x + (float)g->bearing_x;
        y0 = baseline - (float)g->bearing_y;
        x1 = x0 + (float)g->width;
        y1 = y0 + (float)g->height;
    } else {
        const float px = roundf(x * density) + (float)g->bearing_x;
        const float py = roundf(baseline * density) - (float)g->bearing_y;
        x0 = px / density;
        y0 = py / density;
        x1 = (px + (float)g->width) / density;
        y1 = (py + (float)g->height) / density;
    }
    // The corners in the order of the unit quad's two triangles. The page
    // is counted after the reserve step, whose submission (of a full batch)
    // starts the count again.
    TextVertex* v = (TextVertex*)batch_reserve(batch, 6);
    TextBatchData* data = (TextBatchData*)batch->data;
    if (page >= data->pages) {
        data->pages = page + 1;
        batch->shader = text_programs[1];
    }
    v[0] = TextVertex{vec3{x0, y0, 0.0f}, tint, vec2{g->uv0.x, g->uv0.y}, p};
    v[1] = TextVertex{vec3{x0, y1, 0.0f}, tint, vec2{g->uv0.x, g->uv1.y}, p};
    v[2] = TextVertex{vec3{x1, y1, 0.0f}, tint, vec2{g->uv1.x, g->uv1.y}, p};
    v[3] = v[0];
    v[4] = v[2];
    v[5] = TextVertex{vec3{x1, y0, 0.0f}, tint, vec2{g->uv1.x, g->uv0.y}, p};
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
        const int id = pen_step(font->glyphs, &s, &previous, &pen, &at);
        put_glyph(batch, font->glyphs, id, font->density, at, baseline, tint);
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
        pen_step(font->glyphs, &s, &previous, &pen, &at);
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
static BrokenLine break_line(FontGlyphs* m, const TextRun* runs, int count, RunCursor start,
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
        const BrokenLine line = break_line(font->glyphs, &run, 1, c, wrap_width);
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
        const BrokenLine line = break_line(font->glyphs, &run, 1, c, wrap_width);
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
        const BrokenLine line = break_line(font->glyphs, runs, count, c, box.z);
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
            const int id = pen_step(font->glyphs, &s, &previous, &pen, &at);
            c.p = s;
            settle(runs, count, &c);
            put_glyph(batch, font->glyphs, id, font->density, x + at, baseline, tint);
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
