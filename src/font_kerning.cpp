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

// Slots by glyph index, sorted, so that a pair of glyph indices finds every
// slot pair it kerns (two code points may share a glyph).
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

// The first entry for glyph `index` in the sorted map of `count`, or count.
static int first_slot(const SlotByGlyph* map, int count, FT_UInt index)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (map[mid].index < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static uint16_t be16(const unsigned char* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// The kern table's pairs in font units, summed into units[left * FONT_GLYPHS
// + right], as FreeType's kerning call finds them (the same subtables: at
// most 32, format 0, horizontal; the same override and sum), but each
// subtable read once, sorted or not. False when the font has no such table.
static bool kern_table_units(FT_Face face, const SlotByGlyph* map, int count, long* units,
                             short* value, unsigned char* seen)
{
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, NULL, &size) != 0 || size < 4)
        return false;
    unsigned char* table = (unsigned char*)malloc(size);
    if (table == NULL)
        return false;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table, &size) != 0) {
        free(table);
        return false;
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
            if ((size_t)(next - q) / 6 < pairs)
                pairs = (size_t)(next - q) / 6;
            any = true;
            // The first entry of a pair counts, as a search finds it.
            memset(seen, 0, (size_t)FONT_GLYPHS * FONT_GLYPHS);
            for (size_t i = 0; i < pairs; i++, q += 6) {
                const FT_UInt left = be16(q);
                const FT_UInt right = be16(q + 2);
                const short v = (short)be16(q + 4);
                for (int l = first_slot(map, count, left); l < count && map[l].index == left; l++)
                    for (int r = first_slot(map, count, right); r < count && map[r].index == right;
                         r++) {
                        const size_t at = (size_t)map[l].slot * FONT_GLYPHS + (size_t)map[r].slot;
                        if (!seen[at]) {
                            seen[at] = 1;
                            value[at] = v;
                        }
                    }
            }
            for (size_t at = 0; at < (size_t)FONT_GLYPHS * FONT_GLYPHS; at++)
                if (seen[at])
                    units[at] = (coverage & 8u) ? value[at] : units[at] + value[at];
        }
        p = next;
    }
    free(table);
    return any;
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
    long* units = (long*)calloc(cells, sizeof(long));
    short* value = (short*)malloc(cells * sizeof(short));
    unsigned char* seen = (unsigned char*)malloc(cells);
    SlotByGlyph map[FONT_BOX_GLYPH];
    int count = 0;
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++)
        if (indices[slot] != 0)
            map[count++] = SlotByGlyph{indices[slot], slot};
    qsort(map, (size_t)count, sizeof map[0], glyph_order);
    const char* reason = NULL;
    if (units == NULL || value == NULL || seen == NULL) {
        reason = "Out of memory";
    } else if (FT_IS_SFNT(face)) {
        if (gpos_units(face, indices, units, report))
            m->kerning_source = FONT_KERNING_GPOS;
        else if (kern_table_units(face, map, count, units, value, seen))
            m->kerning_source = FONT_KERNING_KERN;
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
    free(value);
    free(seen);
    return reason;
}
