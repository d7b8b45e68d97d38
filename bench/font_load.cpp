// How long load_font takes for each font file given: one warm-up load, then
// the median of the timed ones. The fonts come from the caller (scripts/
// bench-fonts cuts them from the installed DejaVu Sans); needs a display.
//
//   bench_font_load [--loads N] [--pixel-height PX] FONT...
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <batch2d/font.h>
#include <batch2d/init.h>

int main(int argc, char** argv)
{
    int loads = 10;
    int pixel_height = 40;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--loads") == 0 && i + 1 < argc)
            loads = atoi(argv[++i]);
        else if (strcmp(argv[i], "--pixel-height") == 0 && i + 1 < argc)
            pixel_height = atoi(argv[++i]);
        else
            paths.push_back(argv[i]);
    }
    if (paths.empty() || loads < 1) {
        fprintf(stderr, "usage: bench_font_load [--loads N] [--pixel-height PX] FONT...\n");
        return 2;
    }
    Window window = create_window(64, 48, "bench_font_load");
    // The library's own lines (one per load) go to stdout; the table to stderr.
    fprintf(stderr, "%-50s %8s %12s %12s\n", "font", "loads", "median_ms", "min_ms");
    for (const char* path : paths) {
        load_font(path, pixel_height);
        std::vector<double> ms;
        for (int i = 0; i < loads; i++) {
            const auto start = std::chrono::steady_clock::now();
            const Font* font = load_font(path, pixel_height);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (font->fallback) {
                fprintf(stderr, "%s: the box font, not the file's\n", path);
                return 1;
            }
        }
        std::sort(ms.begin(), ms.end());
        fprintf(stderr, "%-50s %8d %12.3f %12.3f\n", path, loads, ms[ms.size() / 2], ms[0]);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
