// Reliability scenarios: bad files given to the library, and the Escape key
// held over many frames. File scenarios work in their working directory,
// where the test that runs them has put the files.
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "events.h"
#include "init.h"
#include "probe.h"
#include "textures.h"

// A window with a current context, its start-up lines kept off stdout and
// no debug output, so the scenario's output is the library's lines alone.
static Window silent_window()
{
    fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
    Window window = create_window(100, 100, "probe");
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return window;
}

// Loads the image named by PROBE_IMAGE.
static void load_image()
{
    silent_window();
    load_texture(getenv("PROBE_IMAGE"));
    exit(0);
}

// Bytes of address space the process has mapped now.
static unsigned long long mapped_bytes()
{
    unsigned long long kb = 0;
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmSize:", 7) == 0)
            kb = strtoull(line + 7, NULL, 10);
    if (status != NULL)
        fclose(status);
    return kb * 1024;
}

// Loads the image named by PROBE_IMAGE with no more than 256 MB of address
// space to spare: a larger allocation fails, however little of it is used.
static void load_image_bounded()
{
    silent_window();
    const rlim_t limit = mapped_bytes() + (rlim_t)256 * 1024 * 1024;
    const struct rlimit bound = {limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) {
        perror("setrlimit");
        exit(2);
    }
    load_texture(getenv("PROBE_IMAGE"));
    exit(0);
}

// The textured-quad set-up with whatever shader files ./assets holds.
static void setup_textures_here()
{
    silent_window();
    setup_textures();
    exit(0);
}

// Frames of process_input while Escape goes down, is held and is released
// (by xdotool from outside). While held, the flag is cleared before every
// process_input, which must set it again; after release nothing clears it.
// Prints how many frames each phase had and how many left the flag set.
static void hold_escape()
{
    Window window = silent_window();
    auto escape_down = [&] { return glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS; };
    auto frame = [&] {
        glfwSwapBuffers(window);
        glfwPollEvents();
        usleep(5000);
    };

    for (int waited = 0; !escape_down(); waited++) {
        if (waited == 4000) { // 20 s
            printf("escape never pressed\n");
            exit(1);
        }
        process_input(window);
        if (glfwWindowShouldClose(window)) {
            printf("flag set before escape\n");
            exit(1);
        }
        frame();
    }

    int held = 0;
    int held_and_set = 0;
    for (; escape_down(); held++) {
        if (held == 4000) {
            printf("escape never released\n");
            exit(1);
        }
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        process_input(window);
        if (glfwWindowShouldClose(window))
            held_and_set++;
        frame();
    }

    int released_and_set = 0;
    for (int i = 0; i < 20; i++) {
        process_input(window);
        if (glfwWindowShouldClose(window))
            released_and_set++;
        frame();
    }
    printf("held: %d frames, flag set in %d\n", held, held_and_set);
    printf("released: 20 frames, flag kept in %d\n", released_and_set);
    exit(0);
}

static ProbeScenario load_image_scenario{"load-image", load_image};
static ProbeScenario load_image_bounded_scenario{"load-image-bounded", load_image_bounded};
static ProbeScenario setup_textures_scenario{"setup-textures", setup_textures_here};
static ProbeScenario hold_escape_scenario{"hold-escape", hold_escape};
