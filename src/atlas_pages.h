// Internal: square texture pages that rectangles of texels are packed into
// as they come, for any texel format (the RGBA8 pages of image atlases, a
// font's R8 coverage pages).
//
// A page is one GL texture of page_size x page_size texels, cleared to
// zero, clamped to its edges, with a skyline packer (stb_rect_pack) of its
// own. A rectangle goes into the first page, in the order they opened, with
// room for it and `padding` texels on each of its sides; only when none has
// room does a new page open. Nothing placed ever moves, and an upload writes
// the new rectangle and its padding alone, never a whole page.
//
// The padding holds copies of the rectangle's edge texels (its corners hold
// the corner texels), so a filter reading around a texel at the edge (a
// bilinear one reads half a texel past it, at any scale, without mipmaps)
// sees the rectangle's own colours and never a neighbour's.
//
// Placing a rectangle allocates nothing but a new page's packer, and asks
// the GL nothing but for a new page.
#ifndef BATCH2D_ATLAS_PAGES_H
#define BATCH2D_ATLAS_PAGES_H

#include <glad/gl.h>

#include <cstddef>
#include <cstdint>

// Most texels of padding a rectangle can have on each side.
enum { ATLAS_MAX_PADDING = 8 };

// How a set of pages stores its texels.
struct AtlasPageFormat {
    GLenum internal_format; // GL_RGBA8, GL_R8, ...
    GLenum format;          // of the texels uploaded: GL_RGBA, GL_RED, ...
    int texel_bytes;        // bytes of one uploaded texel: 4, 1, ...
};

// One page: its texture and its packer (defined in atlas.cpp).
struct AtlasPage;

struct AtlasPages {
    AtlasPageFormat format;
    int page_size; // texels a side
    int padding;   // texels around each rectangle, 0 to ATLAS_MAX_PADDING
    int max_pages; // pages that may open; 0 for no limit
    GLint filter;  // minification and magnification filter of every page
    struct {
        AtlasPage** data; // each page in a block of its own: its packer points into itself
        size_t size;
        size_t capacity;
    } pages;
};

// Where a rectangle went.
struct AtlasPlace {
    int page;    // index into pages, in the order they opened
    int x, y;    // its first texel in the page, inside its padding
    bool opened; // its page opened for it
};

enum AtlasPlaceStatus {
    ATLAS_PLACED,
    ATLAS_TOO_LARGE,    // the rectangle and its padding are larger than a page
    ATLAS_OUT_OF_PAGES, // no page has room and max_pages are open
    ATLAS_NO_STORAGE,   // no page has room and the GL could not allocate a new one
};

// A set of no pages yet. The caller has checked that page_size is within
// the GL's limit and padding within 0 to ATLAS_MAX_PADDING.
AtlasPages atlas_pages_make(AtlasPageFormat format, int page_size, int padding, int max_pages,
                            GLint filter);

// Finds room for a width x height rectangle (both at least 1) and its
// padding, opening a page if none has room; *place is set when it returns
// ATLAS_PLACED.
AtlasPlaceStatus atlas_pages_place(AtlasPages* pages, int width, int height, AtlasPlace* place);

// Uploads width x height texels of the pages' format (rows tightly packed,
// the top one first) into the rectangle placed at *place, with its padding,
// whatever unpack state the caller left.
void atlas_pages_upload(const AtlasPages* pages, const AtlasPlace* place,
                        const unsigned char* texels, int width, int height);

// The texture of page `page`.
uint32_t atlas_pages_texture(const AtlasPages* pages, int page);

// Sets both filters of every page, and of every page opened later.
void atlas_pages_set_filter(AtlasPages* pages, GLint filter);

#endif
