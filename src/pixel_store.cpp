// The pixel-store state of the library's transfers: the caller's saved, the
// library's set, the caller's put back.
#include "pixel_store.h"

// Brackets a pixel transfer with known GL pixel-store state. Begin walks the table, saves each
// current value in a PixelStore and sets only those that differ from the wanted one; end walks it
// again and restores the marked ones. The table index ties both together, as the slot in saved and
// the bit in changed.
struct PixelParameter {
    GLenum unpack, pack; // the parameter (or buffer binding) for each transfer
};

// The buffer binding last: it is set through glBindBuffer.
static const PixelParameter parameters[PIXEL_STORE_PARAMETERS] = {
    {GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH},
    {GL_UNPACK_IMAGE_HEIGHT, GL_PACK_IMAGE_HEIGHT},
    {GL_UNPACK_SKIP_ROWS, GL_PACK_SKIP_ROWS},
    {GL_UNPACK_SKIP_PIXELS, GL_PACK_SKIP_PIXELS},
    {GL_UNPACK_SKIP_IMAGES, GL_PACK_SKIP_IMAGES},
    {GL_UNPACK_SWAP_BYTES, GL_PACK_SWAP_BYTES},
    {GL_UNPACK_LSB_FIRST, GL_PACK_LSB_FIRST},
    {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, GL_PIXEL_PACK_BUFFER_BINDING},
};
// These two indices name rows of the table by position, so reordering it means changing them too.
static const int alignment_index = 7;
static const int buffer_index = 8;

static void set_parameter(PixelTransfer transfer, int i, GLint value)
{
    if (i == buffer_index)
        glBindBuffer(transfer == PIXEL_UNPACK ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER,
                     (GLuint)value);
    else
        glPixelStorei(transfer == PIXEL_UNPACK ? parameters[i].unpack : parameters[i].pack, value);
}

PixelStore pixel_store_begin(PixelTransfer transfer, GLint alignment)
{
    PixelStore store = {};
    store.transfer = transfer;
    for (int i = 0; i < PIXEL_STORE_PARAMETERS; i++) {
        glGetIntegerv(transfer == PIXEL_UNPACK ? parameters[i].unpack : parameters[i].pack,
                      &store.saved[i]);
        const GLint wanted = i == alignment_index ? alignment : 0;
        if (store.saved[i] != wanted) {
            set_parameter(transfer, i, wanted);
            // A caller's row length of 100 sets bit 0, while an alignment already at the wanted
            // value leaves bit 7 clear and costs no GL call.
            store.changed |= 1u << i;
        }
    }
    return store;
}

void pixel_store_end(const PixelStore* store)
{
    // Parameters with a clear bit are not touched, even if something changed them since begin.
    for (int i = 0; i < PIXEL_STORE_PARAMETERS; i++)
        if (store->changed & (1u << i))
            set_parameter(store->transfer, i, store->saved[i]);
}
