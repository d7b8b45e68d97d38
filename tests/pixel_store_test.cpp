// The library's uploads and the caller's pixel-store state: whatever unpack
// state the caller left, images, font atlases and atlas pages get the same
// texels as with the GL's defaults, and the caller's state reads back as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include <batch2d/atlas.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>

namespace
{

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every unpack parameter and the unpack buffer binding, as the GL reports them.
std::vector<GLint> unpack_state()
{
    std::vector<GLint> state;
    for (GLenum pname :
         {GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
          GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ALIGNMENT,
          GL_PIXEL_UNPACK_BUFFER_BINDING}) {
        GLint value = -1;
        glGetIntegerv(pname, &value);
        state.push_back(value);
    }
    return state;
}

// 3 x 5 RGB (rows of 12 bytes once RGBA8: any alignment but 1, 2 and 4 pads
// them), every texel different.
std::string odd_png()
{
    Png png;
    png.width = 3;
    png.height = 5;
    png.color = RGB;
    for (int i = 0; i < 3 * 5 * 3; i++)
        png.samples.push_back((uint16_t)(i * 17 + 5));
    return encode_png(png);
}

class PixelStore : public testing::Test
{
  protected:
    void SetUp() override { test_window(); }

    TempDir dir{"batch2d-pixel-store-"};
};

} // namespace

TEST_F(PixelStore, UploadsIgnoreTheCallersUnpackStateAndLeaveItAsItWas)
{
    const std::string png = odd_png();
    const std::string path = dir.write("odd.png", png);
    const auto bytes = (const unsigned char*)png.data();
    // What each upload gives with the GL's default state.
    std::vector<uint8_t> image_file, image_memory, atlas, page;
    // A page cleared, then the image with a texel of padding around it.
    auto atlas_page_of = [&] { return atlas_add_image(create_atlas(8, 1), path.c_str()).texture; };
    capture_stdout([&] {
        image_file = read_texture(load_texture(path.c_str())).pixels;
        image_memory = read_texture(load_texture_from_memory(bytes, png.size(), "odd")).pixels;
        atlas = read_texture(load_font(kSans.c_str(), 16)->atlas).pixels;
        page = read_texture(atlas_page_of()).pixels;
    });
    ASSERT_EQ(image_file.size(), 3u * 5 * 4);
    const std::vector<GLint> defaults = unpack_state();

    // A bound unpack buffer, larger than any upload here and full of 0xEE.
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    const std::vector<uint8_t> filler(1 << 20, 0xEE);
    glNamedBufferData(buffer, (GLsizeiptr)filler.size(), filler.data(), GL_STATIC_DRAW);
    struct Case {
        const char* name;
        GLenum pname; // a pixel-store parameter, or GL_PIXEL_UNPACK_BUFFER to bind one
        GLint value;
    } cases[] = {
        {"row length 4096", GL_UNPACK_ROW_LENGTH, 4096},
        {"row length 32", GL_UNPACK_ROW_LENGTH, 32},
        {"skip rows 100000", GL_UNPACK_SKIP_ROWS, 100000},
        {"skip pixels 3", GL_UNPACK_SKIP_PIXELS, 3},
        {"image height 7", GL_UNPACK_IMAGE_HEIGHT, 7},
        {"skip images 2", GL_UNPACK_SKIP_IMAGES, 2},
        {"alignment 8", GL_UNPACK_ALIGNMENT, 8},
        {"alignment 1", GL_UNPACK_ALIGNMENT, 1},
        {"swap bytes", GL_UNPACK_SWAP_BYTES, GL_TRUE},
        {"LSB first", GL_UNPACK_LSB_FIRST, GL_TRUE},
        {"unpack buffer bound", GL_PIXEL_UNPACK_BUFFER, (GLint)buffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pname == GL_PIXEL_UNPACK_BUFFER)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)c.value);
        else
            glPixelStorei(c.pname, c.value);
        const std::vector<GLint> callers = unpack_state();
        ASSERT_NE(callers, defaults);

        uint32_t from_file = 0, from_memory = 0, atlas_page = 0;
        Font* font = nullptr;
        const std::string out = capture_stdout([&] {
            from_file = load_texture(path.c_str());
            from_memory = load_texture_from_memory(bytes, png.size(), "odd");
            font = load_font(kSans.c_str(), 16);
            atlas_page = atlas_page_of();
        });
        // The atlas prints its creation, its page and the image.
        EXPECT_EQ(split_lines(out).size(), 6u) << out;
        EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
        EXPECT_EQ(unpack_state(), callers);

        // Back to the defaults, so the read-backs and the next case start clean.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        ASSERT_EQ(unpack_state(), defaults);
        EXPECT_EQ(read_texture(from_file).pixels, image_file);
        EXPECT_EQ(read_texture(from_memory).pixels, image_memory);
        EXPECT_EQ(read_texture(font->atlas).pixels, atlas);
        EXPECT_EQ(read_texture(atlas_page).pixels, page);
    }
}

// The fallback texture is an upload too.
TEST_F(PixelStore, TheFallbackIgnoresTheCallersUnpackState)
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 64);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 5);
    const std::vector<GLint> callers = unpack_state();
    uint32_t name = 0;
    capture_stdout([&] { name = load_texture(dir.file("missing.png").c_str()); });
    EXPECT_EQ(unpack_state(), callers);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    EXPECT_EQ(read_texture(name).pixels, kFallbackPixels);
}
