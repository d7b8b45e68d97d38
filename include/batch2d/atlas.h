// atlas.h - images packed into shared textures at run time, so that many
// small images draw as one.
//
// An atlas is a set of square pages, each an RGBA8 texture of page_size x
// page_size texels, cleared to transparent (0, 0, 0, 0), clamped to its
// edges, with linear filtering like load_texture's images (set_atlas_filter
// changes it for every page, those opened later included). Each image added
// goes into the first page with room for it; when none has, a new page opens
// (a new texture). Nothing placed ever moves and no page is uploaded again:
// adding an image uploads its own rectangle alone. Pages open when the first
// image needs one, so an empty atlas holds no texture.
//
// Each image gets `padding` texels around it holding copies of its edge
// texels, so that filtering near its edge never samples a neighbour: 1 is
// enough for bilinear filtering at any scale and rotation (no mipmaps).
//
// An AtlasImage is the page's texture and the image's rectangle in it, in
// texels: draw it with draw_atlas_image, or pass both to draw_texture_region
// or draw_texture_ex. Quads of the same page share a texture slot, so
// images of one page draw with one submission of the single-texture
// program, and images of up to 32 pages in one submission as well.
//
// Adding never fails from the caller's side. An image that cannot be read
// or decoded (the same decoder, budget and reasons as load_texture), that is
// larger than a page with its padding, or pixels that are missing, gets the
// fallback: the 2x2 black and magenta checkerboard, placed once per atlas
// and shared by every failed image (under linear filtering, drawn large, it
// blends from black to magenta). Lines, printed as load_texture's are:
//
//   [Atlas 1] Created (pages of 512x512, padding 2)
//   [Atlas 1] Page 0 opened (texture 7, 512x512)
//   [Atlas 1, sprites/ship.png] Added (48x32, 4 channels) to page 0 at (2, 2)
//   [Atlas 1, sprites/rock.png] Failed to load image data: Unable to open file
//   [Atlas 1, sky.png] Failed to load image data: Image of 900x600 does not fit
//     in pages of 512x512 with padding 2       (one line, folded here)
//
// Pages are numbered from 0 in the order they opened. create_atlas with a
// page size that cannot hold the fallback and its padding (2 + 2 * padding)
// or beyond GL_MAX_TEXTURE_SIZE, or a padding outside 0 to 8, prints one
// line and ends the process with status 255, as create_render_target does;
// so does a page the GL cannot allocate.
//
// Not here: removing images, mipmaps, caching by path.
#ifndef BATCH2D_ATLAS_H
#define BATCH2D_ATLAS_H

#include <batch2d/textures.h>
#include <batch2d/vecmath.h>

typedef struct Atlas Atlas;

// An image in an atlas: its page's texture and its rectangle in that page
// (x, y, width, height in texels, y downwards), ready for
// draw_texture_region. Neither ever changes.
typedef struct AtlasImage {
    Texture texture;
    vec4 region;
} AtlasImage;

// A new atlas of pages of page_size x page_size texels, `padding` texels
// (0 to 8) around each image.
Atlas* create_atlas(int page_size, int padding);
// The image file at path, decoded as load_texture decodes it, or the fallback.
AtlasImage atlas_add_image(Atlas* atlas, const char* path);
// width x height RGBA8 texels, rows tightly packed from the top; label names
// them in the lines. NULL pixels or a size below 1x1 get the fallback.
AtlasImage atlas_add_pixels(Atlas* atlas, const unsigned char* rgba, int width, int height,
                            const char* label);
// draw_texture_region of the image's page and rectangle: a size.x by size.y
// quad centred on pos.
void draw_atlas_image(AtlasImage image, vec2 pos, vec2 size, vec4 tint);
// Sets both filters of every page, and of every page opened later.
void set_atlas_filter(Atlas* atlas, TextureFilter filter);
// Pages open so far.
int atlas_page_count(const Atlas* atlas);
// The texture of page `index` (0 to atlas_page_count - 1).
Texture atlas_page(const Atlas* atlas, int index);

#endif
