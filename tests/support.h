// Shared helpers for the test suite, one header per concern; this one
// includes them all:
//   support_window.h   the test window, its GL context and the GL-error guard
//   support_files.h    scratch directories
//   support_png.h      PNG files written byte by byte
//   support_pixels.h   read-back of window pixels, regions and textures
//   support_lines.h    expected output: captured stdout, the library's lines,
//                      the driver's own logs, GL call texts
//   support_process.h  child processes and the scenario program
//   support_values.h   bit patterns of floats, the camera's matrices
// The stand-in for the window-size query (window_size_fake.h) is apart:
// only the tests that use it link it. So are two fixtures and their
// helpers, included by the tests that use them alone: the texture tests'
// images (support_images.h) and the scene of every primitive set up
// (support_view.h).
#ifndef BATCH2D_TESTS_SUPPORT_H
#define BATCH2D_TESTS_SUPPORT_H

#include "support_files.h"
#include "support_lines.h"
#include "support_pixels.h"
#include "support_png.h"
#include "support_process.h"
#include "support_values.h"
#include "support_window.h"

#endif
