// Shared by the examples: `--frames N` ends the run after N frames, and
// `--screenshot FILE` saves the last frame as an opaque PNG. Without them an example
// runs until Escape or the close button.
#ifndef BATCH2D_EXAMPLE_FRAMES_H
#define BATCH2D_EXAMPLE_FRAMES_H

#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "init.h"

struct ExampleRun {
    long frames_left = -1; // -1: no limit
    const char* screenshot = nullptr;
};

inline ExampleRun example_args(int argc, char** argv)
{
    ExampleRun run;
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "--frames") == 0)
            run.frames_left = atol(argv[++i]);
        else if (strcmp(argv[i], "--screenshot") == 0)
            run.screenshot = argv[++i];
    }
    return run;
}

// Call once per frame before glfwSwapBuffers; false when the run is over.
inline bool example_frame_done(ExampleRun* run, Window window)
{
    if (run->frames_left < 0 || --run->frames_left > 0)
        return !glfwWindowShouldClose(window);
    if (run->screenshot != nullptr) {
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        std::vector<unsigned char> pixels((size_t)w * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Blending applies to the framebuffer's alpha too, so it holds a mix
        // of the drawn alphas, which the window never shows: save it opaque.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        stbi_flip_vertically_on_write(1); // GL rows run bottom-up
        stbi_write_png(run->screenshot, w, h, 4, pixels.data(), w * 4);
    }
    return false;
}

#endif
