// batch2d.h - every public header of the library, for programs that want
// one include. Each header also stands on its own.
#ifndef BATCH2D_BATCH2D_H
#define BATCH2D_BATCH2D_H

#include <batch2d/vecmath.h>
#include <batch2d/init.h>
#include <batch2d/log.h>
#include <batch2d/events.h>
#include <batch2d/vertex.h>
#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/shaders.h>
#include <batch2d/uniform_buffer.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include <batch2d/textures.h>
#include <batch2d/effect.h>
#include <batch2d/geometry.h>
#include <batch2d/atlas.h>
#include <batch2d/font.h>
#include <batch2d/text.h>
#include <batch2d/shapes.h>
#include <batch2d/render_target.h>
#include <batch2d/clip.h>
#include <batch2d/screenshot.h>
#include <batch2d/slibs.h>

#endif
