// Atlases: pages packed with stb_rect_pack (any texel format), and the
// image atlases built on them.
#include <batch2d/atlas.h>

#include <glad/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"
#include "atlas_pages.h"
#include "gl_loaded.h"
#include "image_decode.h"
#include "image_load.h"
#include "log.h"
#include "pixel_store.h"
#include <batch2d/slibs.h>
#include "texture_sizes.h"

// The packer's functions are static to this file, so the library exports
// only its own symbols; its invariants hold in every build.
#define STBRP_STATIC
#define STBRP_ASSERT(expr) always_assert(expr)
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

// --- pages -------------------------------------------------------------------

struct AtlasPage {
    GLuint texture;
    stbrp_context packer; // points to its own nodes and into itself
    stbrp_node* nodes;    // page_size of them, right after the page in its block
};

AtlasPages atlas_pages_make(AtlasPageFormat format, int page_size, int padding, int max_pages,
                            GLint filter)
{
    AtlasPages pages = {};
    pages.format = format;
    pages.page_size = page_size;
    pages.padding = padding;
    pages.max_pages = max_pages;
    pages.filter = filter;
    return pages;
}

static void set_filter(GLuint texture, GLint filter)
{
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, filter);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, filter);
}

// A new page at the end of the list, or NULL when the GL could not allocate
// its storage (its texture is then deleted).
static AtlasPage* open_page(AtlasPages* pages)
{
    const int size = pages->page_size;
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    set_filter(texture, pages->filter);
    glTextureStorage2D(texture, 1, pages->format.internal_format, size, size);
    // Out of memory leaves the texture without storage: 0 wide.
    GLint stored_width = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &stored_width);
    if (stored_width == 0) {
        glDeleteTextures(1, &texture);
        return NULL;
    }
    // Storage starts undefined; cleared by the GL, with no pixels to send
    // and no pixel-store state involved.
    glClearTexImage(texture, 0, pages->format.format, GL_UNSIGNED_BYTE, NULL);
    record_texture_size(texture, size, size);

    // One node per column: the packer then never rounds widths up.
    AtlasPage* page =
        (AtlasPage*)sl_calloc(1, sizeof(AtlasPage) + (size_t)size * sizeof(stbrp_node));
    page->texture = texture;
    page->nodes = (stbrp_node*)(page + 1);
    stbrp_init_target(&page->packer, size, size, page->nodes, size);
    // Bottom-left: each rectangle goes as low as the skyline lets it.
    stbrp_setup_heuristic(&page->packer, STBRP_HEURISTIC_Skyline_BL_sortHeight);
    sl_append(&pages->pages, page);
    return page;
}

AtlasPlaceStatus atlas_pages_place(AtlasPages* pages, int width, int height, AtlasPlace* place)
{
    always_assert(width >= 1 && height >= 1 && "an atlas rectangle is at least 1x1");
    // The size alone first: adding the padding to any int could overflow.
    if (width > pages->page_size || height > pages->page_size)
        return ATLAS_TOO_LARGE;
    const int padded_width = width + 2 * pages->padding;
    const int padded_height = height + 2 * pages->padding;
    if (padded_width > pages->page_size || padded_height > pages->page_size)
        return ATLAS_TOO_LARGE;
    stbrp_rect rect = {};
    rect.w = padded_width;
    rect.h = padded_height;
    // A rectangle that does not fit leaves a page's packer as it was.
    for (size_t i = 0; i < pages->pages.size; i++) {
        if (stbrp_pack_rects(&pages->pages.data[i]->packer, &rect, 1)) {
            *place = AtlasPlace{(int)i, rect.x + pages->padding, rect.y + pages->padding, false};
            return ATLAS_PLACED;
        }
    }
    if (pages->max_pages > 0 && pages->pages.size >= (size_t)pages->max_pages)
        return ATLAS_OUT_OF_PAGES;
    AtlasPage* page = open_page(pages);
    if (page == NULL)
        return ATLAS_NO_STORAGE;
    // An empty page holds any rectangle no larger than itself.
    always_assert(stbrp_pack_rects(&page->packer, &rect, 1) && "a new page holds the rectangle");
    *place = AtlasPlace{(int)pages->pages.size - 1, rect.x + pages->padding,
                        rect.y + pages->padding, true};
    return ATLAS_PLACED;
}

void atlas_pages_upload(const AtlasPages* pages, const AtlasPlace* place,
                        const unsigned char* texels, int width, int height)
{
    const int pad = pages->padding;
    const size_t texel = (size_t)pages->format.texel_bytes;
    const int padded_width = width + 2 * pad;
    const int padded_height = height + 2 * pad;
    const size_t row_bytes = (size_t)padded_width * texel;
    // The rectangle with its padding, in one block: each row holds its
    // source row with the first and last texels repeated outward, and the
    // padding rows above and below repeat the first and last rows.
    unsigned char* padded = NULL;
    const unsigned char* upload = texels;
    if (pad > 0) {
        padded = (unsigned char*)sl_calloc((size_t)padded_height, row_bytes);
        for (int y = 0; y < padded_height; y++) {
            int source_y = y - pad;
            source_y = source_y < 0 ? 0 : source_y >= height ? height - 1 : source_y;
            const unsigned char* source = texels + (size_t)source_y * (size_t)width * texel;
            unsigned char* row = padded + (size_t)y * row_bytes;
            for (int x = 0; x < pad; x++) {
                memcpy(row + (size_t)x * texel, source, texel);
                memcpy(row + (size_t)(pad + width + x) * texel,
                       source + (size_t)(width - 1) * texel, texel);
            }
            memcpy(row + (size_t)pad * texel, source, (size_t)width * texel);
        }
        upload = padded;
    }
    const PixelStore store = pixel_store_begin(PIXEL_UNPACK, row_bytes % 4 == 0 ? 4 : 1);
    glTextureSubImage2D(pages->pages.data[place->page]->texture, 0, place->x - pad, place->y - pad,
                        padded_width, padded_height, pages->format.format, GL_UNSIGNED_BYTE,
                        upload);
    pixel_store_end(&store);
    free(padded);
}

uint32_t atlas_pages_texture(const AtlasPages* pages, int page)
{
    return pages->pages.data[page]->texture;
}

void atlas_pages_set_filter(AtlasPages* pages, GLint filter)
{
    pages->filter = filter;
    for (size_t i = 0; i < pages->pages.size; i++)
        set_filter(pages->pages.data[i]->texture, filter);
}

// --- image atlases -----------------------------------------------------------

struct Atlas {
    int number; // in its lines: [Atlas N]
    AtlasPages pages;
    bool has_fallback; // the fallback is placed, at `fallback`
    AtlasImage fallback;
};

static int atlases_created = 0;

static const AtlasPageFormat rgba_pages = {GL_RGBA8, GL_RGBA, 4};

[[noreturn]] static void fail_page(const Atlas* atlas)
{
    fatal(stdout, -1, "[Atlas %d] The GL could not allocate page %zu's storage (%dx%d)",
          atlas->number, atlas->pages.pages.size, atlas->pages.page_size, atlas->pages.page_size);
}

Atlas* create_atlas(int page_size, int padding)
{
    assert_gl_loaded();
    if (padding < 0 || padding > ATLAS_MAX_PADDING)
        fatal(stdout, -1,
              "[Atlas] Cannot create an atlas with padding %d: padding runs from 0 to %d", padding,
              (int)ATLAS_MAX_PADDING);
    // Every atlas must hold the fallback.
    const int smallest = FALLBACK_IMAGE_SIDE + 2 * padding;
    if (page_size < smallest)
        fatal(stdout, -1,
              "[Atlas] Cannot create pages of %dx%d: padding %d needs at least %dx%d for the "
              "fallback",
              page_size, page_size, padding, smallest, smallest);
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (page_size > max_size)
        fatal(stdout, -1,
              "[Atlas] Cannot create pages of %dx%d: larger than GL_MAX_TEXTURE_SIZE (%d)",
              page_size, page_size, (int)max_size);
    Atlas* atlas = (Atlas*)sl_calloc(1, sizeof(Atlas));
    atlas->number = ++atlases_created;
    atlas->pages = atlas_pages_make(rgba_pages, page_size, padding, 0, GL_LINEAR);
    log_line(stdout, "[Atlas %d] Created (pages of %dx%d, padding %d)", atlas->number, page_size,
             page_size, padding);
    return atlas;
}

// Places and uploads width x height RGBA8 texels, printing the page's line
// if one opened, and returns their page; -1 (nothing placed) when they are
// larger than a page.
static int place_texels(Atlas* atlas, const unsigned char* rgba, int width, int height,
                        AtlasImage* image)
{
    AtlasPlace place = {};
    const AtlasPlaceStatus status = atlas_pages_place(&atlas->pages, width, height, &place);
    if (status == ATLAS_TOO_LARGE)
        return -1;
    // Image atlases have no page limit: no other status but this one.
    if (status == ATLAS_NO_STORAGE)
        fail_page(atlas);
    const Texture texture = atlas_pages_texture(&atlas->pages, place.page);
    if (place.opened)
        log_line(stdout, "[Atlas %d] Page %d opened (texture %u, %dx%d)", atlas->number, place.page,
                 texture, atlas->pages.page_size, atlas->pages.page_size);
    atlas_pages_upload(&atlas->pages, &place, rgba, width, height);
    image->texture = texture;
    image->region = vec4{(float)place.x, (float)place.y, (float)width, (float)height};
    return place.page;
}

// The fallback's place, placed the first time, and the failure's line.
static AtlasImage fallback_image(Atlas* atlas, const char* label, const char* reason)
{
    if (!atlas->has_fallback) {
        // Pages hold at least the fallback and its padding.
        const int page = place_texels(atlas, fallback_image_texels, FALLBACK_IMAGE_SIDE,
                                      FALLBACK_IMAGE_SIDE, &atlas->fallback);
        always_assert(page >= 0 && "a page holds the fallback");
        atlas->has_fallback = true;
    }
    log_line(stdout, "[Atlas %d, %s] Failed to load image data: %s", atlas->number, label, reason);
    return atlas->fallback;
}

// Adds the texels, or the fallback when they do not fit in a page.
static AtlasImage add_texels(Atlas* atlas, const unsigned char* rgba, int width, int height,
                             int channels, const char* label)
{
    AtlasImage image = {};
    const int page = place_texels(atlas, rgba, width, height, &image);
    if (page < 0) {
        char reason[128];
        snprintf(reason, sizeof reason,
                 "Image of %dx%d does not fit in pages of %dx%d with padding %d", width, height,
                 atlas->pages.page_size, atlas->pages.page_size, atlas->pages.padding);
        return fallback_image(atlas, label, reason);
    }
    log_line(stdout, "[Atlas %d, %s] Added (%dx%d, %d channels) to page %d at (%d, %d)",
             atlas->number, label, width, height, channels, page, (int)image.region.x,
             (int)image.region.y);
    return image;
}

// A macro, so that the report names the call handed a null atlas.
#define assert_atlas(atlas)                                                                        \
    always_assert((atlas) != NULL && "atlas is null, was it made by create_atlas()?")

AtlasImage atlas_add_image(Atlas* atlas, const char* path)
{
    assert_atlas(atlas);
    assert_gl_loaded();
    if (path == NULL)
        return fallback_image(atlas, "(null)", "No path (null pointer)");
    const char* reason = NULL;
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = decode_image_file(path, &width, &height, &channels, &reason);
    if (pixels == NULL)
        return fallback_image(atlas, path, reason);
    const AtlasImage image = add_texels(atlas, pixels, width, height, channels, path);
    batch2d_free_image(pixels);
    return image;
}

AtlasImage atlas_add_pixels(Atlas* atlas, const unsigned char* rgba, int width, int height,
                            const char* label)
{
    assert_atlas(atlas);
    assert_gl_loaded();
    if (label == NULL)
        label = "(null)";
    if (rgba == NULL)
        return fallback_image(atlas, label, "No image data (null pointer)");
    if (width < 1 || height < 1) {
        char reason[96];
        snprintf(reason, sizeof reason, "No image data (%dx%d texels)", width, height);
        return fallback_image(atlas, label, reason);
    }
    return add_texels(atlas, rgba, width, height, 4, label);
}

void draw_atlas_image(AtlasImage image, vec2 pos, vec2 size, vec4 tint)
{
    draw_texture_region(image.texture, image.region, pos, size, tint);
}

void set_atlas_filter(Atlas* atlas, TextureFilter filter)
{
    assert_atlas(atlas);
    always_assert((filter == TEXTURE_FILTER_LINEAR || filter == TEXTURE_FILTER_NEAREST) &&
                  "filter is not a TextureFilter");
    assert_gl_loaded();
    atlas_pages_set_filter(&atlas->pages,
                           filter == TEXTURE_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR);
}

int atlas_page_count(const Atlas* atlas)
{
    assert_atlas(atlas);
    return (int)atlas->pages.pages.size;
}

Texture atlas_page(const Atlas* atlas, int index)
{
    assert_atlas(atlas);
    always_assert(index >= 0 && (size_t)index < atlas->pages.pages.size &&
                  "atlas page index out of range");
    return atlas_pages_texture(&atlas->pages, index);
}
