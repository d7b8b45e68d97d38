// A font's kerning, read once at load: from GPOS by shaping, else from the
// kern table.
#include "font_kerning.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Pixels of a pen adjustment of `units` font units, rounded as FreeType's
// kerning call rounds them: scaled, reduced below 25 ppem so that rounding
// does not exaggerate them, then whole pixels.
static float kerning_pixels(FT_Face face, FT_Pos units)
{
    FT_Pos v = FT_MulFix(units, face->size->metrics.x_scale);
    if (face->size->metrics.x_ppem < 25)
        v = FT_MulDiv(v, face->size->metrics.x_ppem, 25);
    return roundf((float)((v + 32) & -64) / 64.0f);
}

// The atlas's distinct glyphs, sorted by index, each with the slots that
// show it (two code points may share a glyph).
struct AtlasGlyphs {
    int count;
    FT_UInt index[FONT_BOX_GLYPH];
    int first[FONT_BOX_GLYPH + 1]; // glyph g's slots: slots[first[g]] to slots[first[g + 1] - 1]
    int slots[FONT_BOX_GLYPH];
};

struct SlotByGlyph {
    FT_UInt index;
    int slot;
};

static int glyph_order(const void* a, const void* b)
{
    const FT_UInt x = ((const SlotByGlyph*)a)->index;
    const FT_UInt y = ((const SlotByGlyph*)b)->index;
    return x < y ? -1 : x > y ? 1 : 0;
}

static void gather_glyphs(const FT_UInt* indices, AtlasGlyphs* g)
{
    SlotByGlyph map[FONT_BOX_GLYPH];
    int slots = 0;
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++)
        if (indices[slot] != 0)
            map[slots++] = SlotByGlyph{indices[slot], slot};
    qsort(map, (size_t)slots, sizeof map[0], glyph_order);
    g->count = 0;
    for (int i = 0; i < slots; i++) {
        if (i == 0 || map[i].index != map[i - 1].index) {
            g->index[g->count] = map[i].index;
            g->first[g->count++] = i;
        }
        g->slots[i] = map[i].slot;
    }
    g->first[g->count] = slots;
}

// The position of glyph `index` among the atlas's glyphs, or -1.
static int glyph_rank(const AtlasGlyphs* g, FT_UInt index)
{
    int lo = 0, hi = g->count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (g->index[mid] < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < g->count && g->index[lo] == index ? lo : -1;
}

static uint16_t be16(const unsigned char* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// A kern pair entry: left glyph, right glyph, value. Its key orders pairs as
// a subtable sorts them.
#define KERN_ENTRY 6

static uint32_t entry_key(const unsigned char* e) { return (uint32_t)be16(e) << 16 | be16(e + 2); }

// Whether the entries never decrease in key: FreeType then finds a pair by
// binary search, which among equal entries need not land on the first.
static bool entries_sorted(const unsigned char* entries, size_t pairs)
{
    for (size_t i = 1; i < pairs; i++)
        if (entry_key(entries + KERN_ENTRY * i) < entry_key(entries + KERN_ENTRY * (i - 1)))
            return false;
    return true;
}

// The value of the entry that FreeType's binary search finds for `key`
// among sorted entries that hold it.
static short searched_value(const unsigned char* entries, size_t pairs, uint32_t key)
{
    size_t lo = 0, hi = pairs;
    while (lo < hi) {
        const size_t mid = (lo + hi) >> 1;
        const unsigned char* e = entries + KERN_ENTRY * mid;
        if (entry_key(e) == key)
            return (short)be16(e + 4);
        if (entry_key(e) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// Per glyph pair of the atlas (left rank * count + right rank): whether a
// subtable has it, its value there, and the pairs it has in the order found.
struct PairValues {
    unsigned char* seen;
    short* value;
    int* found;
};

// One format-0 subtable's entries into units, added or overriding: each
// glyph pair of the atlas once, with the value FreeType finds for it (the
// first entry when unsorted, the one its search lands on when sorted), then
// spread to the slot pairs of its two glyphs, so that the work is the
// entries plus at most one write per slot pair.
static void read_subtable(const unsigned char* entries, size_t pairs, bool override,
                          const AtlasGlyphs* g, PairValues* v, long* units, KerningReport* report)
{
    const bool sorted = entries_sorted(entries, pairs);
    memset(v->seen, 0, (size_t)g->count * (size_t)g->count);
    int found = 0;
    for (size_t i = 0; i < pairs; i++) {
        const unsigned char* e = entries + KERN_ENTRY * i;
        const int left = glyph_rank(g, be16(e));
        const int right = left < 0 ? -1 : glyph_rank(g, be16(e + 2));
        const int pair = left * g->count + right;
        if (right < 0 || v->seen[pair])
            continue;
        v->seen[pair] = 1;
        v->value[pair] = sorted ? searched_value(entries, pairs, entry_key(e)) : (short)be16(e + 4);
        v->found[found++] = pair;
    }
    report->kern_entries += pairs;
    for (int i = 0; i < found; i++) {
        const int pair = v->found[i];
        const int left = pair / g->count;
        const int right = pair % g->count;
        for (int l = g->first[left]; l < g->first[left + 1]; l++)
            for (int r = g->first[right]; r < g->first[right + 1]; r++) {
                long* at = &units[(size_t)g->slots[l] * FONT_GLYPHS + (size_t)g->slots[r]];
                *at = override ? v->value[pair] : *at + v->value[pair];
            }
        report->kern_slot_writes += (size_t)(g->first[left + 1] - g->first[left]) *
                                    (size_t)(g->first[right + 1] - g->first[right]);
    }
}

// The most of a kern table the reader can use: its header and 32 subtables
// of the longest length a subtable can state (16 bits).
#define KERN_TABLE_USABLE_BYTES (4 + 32 * 65535)

enum KernTableRead { KERN_TABLE_NONE, KERN_TABLE_READ, KERN_TABLE_NO_MEMORY };

// The kern table's pairs in font units, summed into units[left * FONT_GLYPHS
// + right], as FreeType's kerning call finds them (the same subtables: at
// most 32, format 0, horizontal; the same override and sum, and the same
// entry of a pair listed twice), but each subtable read once, sorted or not.
// NONE when the font has no such table. The table is copied as far as it
// can be read, through FreeType's memory and so within the load's budget (a
// WOFF file's kern table can inflate to hundreds of MiB).
static KernTableRead kern_table_units(FT_Face face, const AtlasGlyphs* glyphs, PairValues* values,
                                      long* units, KerningReport* report)
{
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, NULL, &size) != 0 || size < 4)
        return KERN_TABLE_NONE;
    if (size > KERN_TABLE_USABLE_BYTES)
        size = KERN_TABLE_USABLE_BYTES;
    FT_Memory memory = face->memory;
    unsigned char* table = (unsigned char*)memory->alloc(memory, (long)size);
    if (table == NULL)
        return KERN_TABLE_NO_MEMORY;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table, &size) != 0) {
        memory->free(memory, table);
        return KERN_TABLE_NONE;
    }
    const unsigned char* p = table + 2;
    const unsigned char* limit = table + size;
    int tables = be16(p);
    p += 2;
    if (tables > 32)
        tables = 32;
    bool any = false;
    for (int t = 0; t < tables && limit - p >= 6; t++) {
        const unsigned length = be16(p + 2);
        const unsigned coverage = be16(p + 4);
        if (length <= 6 + 8)
            break;
        const unsigned char* next = (size_t)(limit - p) < length ? limit : p + length;
        const unsigned char* q = p + 6;
        if (coverage >> 8 == 0 && (coverage & 3u) == 1 && next - q >= 8) {
            size_t pairs = be16(q);
            q += 8;
            if ((size_t)(next - q) / KERN_ENTRY < pairs)
                pairs = (size_t)(next - q) / KERN_ENTRY;
            any = true;
            read_subtable(q, pairs, (coverage & 8u) != 0, glyphs, values, units, report);
        }
        p = next;
    }
    memory->free(memory, table);
    return any ? KERN_TABLE_READ : KERN_TABLE_NONE;
}

static bool gpos_has_kern(hb_face_t* face)
{
    hb_tag_t tags[64];
    unsigned start = 0;
    for (;;) {
        unsigned count = 64;
        const unsigned total =
            hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, start, &count, tags);
        for (unsigned i = 0; i < count; i++)
            if (tags[i] == HB_TAG('k', 'e', 'r', 'n'))
                return true;
        start += count;
        if (count == 0 || start >= total)
            return false;
    }
}

// The distinct lookups that the kern feature of GPOS reaches, in any script
// and language: shaping applies each of them to every pair.
static unsigned gpos_kern_lookups(hb_face_t* face)
{
    const hb_tag_t kern[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, NULL, NULL, kern, lookups);
    const unsigned count = hb_set_get_population(lookups);
    hb_set_destroy(lookups);
    return count;
}

// Shapes every pair of the atlas's glyphs (kerning on, ligatures off) into
// units: how far the pair moves the second glyph compared with the first
// glyph shaped alone.
static void shape_pairs(hb_face_t* face, const FT_UInt* indices, long* units, KerningReport* report)
{
    hb_font_t* font = hb_font_create(face);
    const int upem = (int)hb_face_get_upem(face);
    hb_font_set_scale(font, upem, upem);
    hb_buffer_t* buffer = hb_buffer_create();
    const hb_feature_t features[] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, 0, (unsigned)-1},
        {HB_TAG('c', 'l', 'i', 'g'), 0, 0, (unsigned)-1},
        {HB_TAG('c', 'a', 'l', 't'), 0, 0, (unsigned)-1},
        {HB_TAG('r', 'c', 'l', 't'), 0, 0, (unsigned)-1},
    };
    const unsigned feature_count = sizeof features / sizeof features[0];
    auto shape = [&](const uint32_t* code_points, unsigned length) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, code_points, (int)length, 0, (int)length);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_shape(font, buffer, features, feature_count);
    };
    // The first glyph's advance alone: what GPOS does to it without a pair.
    hb_position_t alone[FONT_BOX_GLYPH] = {};
    for (int left = 0; left < FONT_BOX_GLYPH; left++) {
        if (indices[left] == 0)
            continue;
        const uint32_t cp = font_slot_code_point(left);
        shape(&cp, 1);
        unsigned n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        alone[left] = n == 1 ? pos[0].x_advance : 0;
    }
    for (int left = 0; left < FONT_BOX_GLYPH; left++) {
        if (indices[left] == 0)
            continue;
        for (int right = 0; right < FONT_BOX_GLYPH; right++) {
            if (indices[right] == 0)
                continue;
            const uint32_t pair[2] = {font_slot_code_point(left), font_slot_code_point(right)};
            shape(pair, 2);
            report->pairs_shaped++;
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, NULL);
            // A pair the font substitutes is not a kerning pair.
            if (n != 2 || info[0].codepoint != indices[left] || info[1].codepoint != indices[right])
                continue;
            units[left * FONT_GLYPHS + right] = pos[0].x_advance - alone[left];
        }
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
}

// The pair adjustments of GPOS in font units, as HarfBuzz shapes them. False
// when GPOS has no kerning, or when its kern feature reaches more lookups
// than FONT_GPOS_LOOKUP_CAP (then report->gpos_skipped).
static bool gpos_units(FT_Face ft_face, const FT_UInt* indices, long* units, KerningReport* report)
{
    hb_face_t* face = hb_ft_face_create_referenced(ft_face);
    bool any = gpos_has_kern(face);
    if (any) {
        report->gpos_lookups = gpos_kern_lookups(face);
        report->gpos_skipped = report->gpos_lookups > FONT_GPOS_LOOKUP_CAP;
        any = !report->gpos_skipped;
    }
    if (any)
        shape_pairs(face, indices, units, report);
    hb_face_destroy(face);
    return any;
}

const char* read_kerning(FT_Face face, const FT_UInt* indices, FontMetrics* m,
                         KerningReport* report)
{
    *report = KerningReport{};
    const size_t cells = (size_t)FONT_GLYPHS * FONT_GLYPHS;
    const size_t glyph_pairs = (size_t)FONT_BOX_GLYPH * FONT_BOX_GLYPH;
    long* units = (long*)calloc(cells, sizeof(long));
    PairValues values = {(unsigned char*)malloc(glyph_pairs),
                         (short*)malloc(glyph_pairs * sizeof(short)),
                         (int*)malloc(glyph_pairs * sizeof(int))};
    AtlasGlyphs glyphs;
    gather_glyphs(indices, &glyphs);
    const char* reason = NULL;
    if (units == NULL || values.seen == NULL || values.value == NULL || values.found == NULL) {
        reason = "Out of memory";
    } else if (FT_IS_SFNT(face)) {
        if (gpos_units(face, indices, units, report))
            m->kerning_source = FONT_KERNING_GPOS;
        else
            switch (kern_table_units(face, &glyphs, &values, units, report)) {
            case KERN_TABLE_READ: m->kerning_source = FONT_KERNING_KERN; break;
            case KERN_TABLE_NO_MEMORY: reason = "Out of memory"; break;
            case KERN_TABLE_NONE: break;
            }
    }
    if (reason == NULL && m->kerning_source != FONT_KERNING_NONE) {
        bool any = false;
        m->kerning = (float*)calloc(cells, sizeof(float));
        if (m->kerning == NULL)
            reason = "Out of memory";
        for (size_t at = 0; m->kerning != NULL && at < cells; at++) {
            m->kerning[at] = units[at] != 0 ? kerning_pixels(face, units[at]) : 0.0f;
            any = any || m->kerning[at] != 0.0f;
        }
        if (!any) {
            free(m->kerning);
            m->kerning = NULL;
            m->kerning_source = FONT_KERNING_NONE;
        }
    }
    free(units);
    free(values.seen);
    free(values.value);
    free(values.found);
    return reason;
}

FontKerningSource font_pair_kerning_source(FT_Face ft_face)
{
    if (!FT_IS_SFNT(ft_face))
        return FT_HAS_KERNING(ft_face) ? FONT_KERNING_KERN : FONT_KERNING_NONE;
    hb_face_t* face = hb_ft_face_create_referenced(ft_face);
    const bool gpos = gpos_has_kern(face) && gpos_kern_lookups(face) <= FONT_GPOS_LOOKUP_CAP;
    hb_face_destroy(face);
    if (gpos)
        return FONT_KERNING_GPOS;
    return FT_HAS_KERNING(ft_face) ? FONT_KERNING_KERN : FONT_KERNING_NONE;
}

float font_kern_pair(FT_Face face, FontKerningSource source, PairShaper* shaper, uint32_t left,
                     uint32_t right, FT_UInt left_index, FT_UInt right_index)
{
    if (source == FONT_KERNING_KERN) {
        FT_Vector v = {0, 0};
        if (FT_Get_Kerning(face, left_index, right_index, FT_KERNING_UNSCALED, &v) != 0)
            return 0.0f;
        return v.x != 0 ? kerning_pixels(face, v.x) : 0.0f;
    }
    if (source != FONT_KERNING_GPOS)
        return 0.0f;
    if (shaper->font == NULL) {
        hb_face_t* hb_face = hb_ft_face_create_referenced(face);
        shaper->font = hb_font_create(hb_face);
        hb_face_destroy(hb_face);
        const int upem = (int)hb_face_get_upem(hb_font_get_face(shaper->font));
        hb_font_set_scale(shaper->font, upem, upem);
        shaper->buffer = hb_buffer_create();
    }
    // Ligatures and contextual forms off, as for the load's pairs.
    static const hb_feature_t features[] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, 0, (unsigned)-1},
        {HB_TAG('c', 'l', 'i', 'g'), 0, 0, (unsigned)-1},
        {HB_TAG('c', 'a', 'l', 't'), 0, 0, (unsigned)-1},
        {HB_TAG('r', 'c', 'l', 't'), 0, 0, (unsigned)-1},
    };
    hb_buffer_t* buffer = shaper->buffer;
    const uint32_t pair[2] = {left, right};
    hb_position_t advance[2] = {0, 0};
    for (unsigned length = 1; length <= 2; length++) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, pair, (int)length, 0, (int)length);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(shaper->font, buffer, features, sizeof features / sizeof features[0]);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, NULL);
        // A pair the font substitutes is not a kerning pair.
        if (n != length || info[0].codepoint != left_index ||
            (length == 2 && info[1].codepoint != right_index))
            return 0.0f;
        advance[length - 1] = pos[0].x_advance;
    }
    const long units = advance[1] - advance[0];
    return units != 0 ? kerning_pixels(face, units) : 0.0f;
}

void font_release_pair_shaper(PairShaper* shaper)
{
    if (shaper->buffer != NULL)
        hb_buffer_destroy(shaper->buffer);
    if (shaper->font != NULL)
        hb_font_destroy(shaper->font);
    *shaper = PairShaper{};
}
