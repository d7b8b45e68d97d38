// Shared by the examples: `--frames N` ends the run after N frames, and
// `--screenshot FILE` saves the last frame as an opaque PNG. Without them an example
// runs until Escape or the close button.
#ifndef BATCH2D_EXAMPLE_FRAMES_H
#define BATCH2D_EXAMPLE_FRAMES_H

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <cstring>

#include <batch2d/init.h>
#include <batch2d/screenshot.h>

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
    if (run->screenshot != nullptr && !save_screenshot(window, run->screenshot))
        exit(1);
    return false;
}

#endif
