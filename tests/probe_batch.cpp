// Batch, shader and file-reader scenarios that end the process. Scenarios
// that read files take them from their working directory, where the test
// that runs them has written them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch.h"
#include "init.h"
#include "probe.h"
#include "shaders.h"
#include "slibs.h"

// A window with a current context, its start-up lines kept off stdout so
// the scenario's output is the library's lines alone.
static void quiet_window()
{
    fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
    create_window(100, 100, "probe");
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

// Prints "old:" followed by every byte of ./input, as sl_read_file appended it.
static ProbeScenario read_file{"read-file", [] {
                                   sl_string text = {NULL, 0, 0};
                                   for (const char* c = "old:"; *c != '\0'; c++)
                                       sl_append(&text, *c);
                                   sl_read_file("input", &text);
                                   fwrite(text.data, 1, text.size, stdout);
                                   exit(0);
                               }};

// No context: any GL call made before the file is read would crash.
static ProbeScenario compile_file_without_context{"compile-file-without-context", [] {
                                                      compile_shader("shader.vert",
                                                                     GL_VERTEX_SHADER);
                                                      exit(0);
                                                  }};

static ProbeScenario compile_file{"compile-file", [] {
                                      quiet_window();
                                      compile_shader("shader.vert", GL_VERTEX_SHADER);
                                      exit(0);
                                  }};

static ProbeScenario link_files{"link-files", [] {
                                    quiet_window();
                                    // One statement each: argument evaluation order is unspecified.
                                    uint32_t vertex = compile_shader("link.vert", GL_VERTEX_SHADER);
                                    uint32_t fragment =
                                        compile_shader("link.frag", GL_FRAGMENT_SHADER);
                                    load_shader_program(vertex, fragment, 0);
                                    exit(0);
                                }};

static ProbeScenario link_nothing{"link-nothing", [] {
                                      quiet_window();
                                      load_shader_program(0);
                                      exit(0);
                                  }};

// The block handed to sl_grow and what the caller still holds for it; the
// exit handler shows that a failed growth left both intact.
static char* grow_block = NULL;
static size_t grow_capacity = 0;

static void report_grow_block() { printf("block: %s, capacity %zu\n", grow_block, grow_capacity); }

// sl_grow of a 16-byte block holding "kept", with the element size and the
// capacity taken from PROBE_GROW_ELEM and PROBE_GROW_CAP.
static ProbeScenario grow_array{"grow-array", [] {
                                    size_t elem_size =
                                        strtoull(getenv("PROBE_GROW_ELEM"), NULL, 10);
                                    grow_capacity = strtoull(getenv("PROBE_GROW_CAP"), NULL, 10);
                                    grow_block = (char*)malloc(16);
                                    strcpy(grow_block, "kept");
                                    atexit(report_grow_block);
                                    grow_block =
                                        (char*)sl_grow(grow_block, &grow_capacity, elem_size);
                                    exit(0);
                                }};

// Appending to a string whose capacity cannot be doubled any more.
static sl_string full_text = {NULL, 0, 0};
static char* full_block = NULL;

static void report_full_text()
{
    printf("same block: %d, text: %.3s, size %zu, capacity %zu\n", full_text.data == full_block,
           full_text.data, full_text.size, full_text.capacity);
}

static ProbeScenario append_past_limit{"append-past-limit", [] {
                                           full_block = (char*)malloc(4);
                                           memcpy(full_block, "abc", 4);
                                           full_text.data = full_block;
                                           full_text.size = full_text.capacity = SIZE_MAX / 2 + 1;
                                           atexit(report_full_text);
                                           sl_append(&full_text, 'x');
                                           exit(0);
                                       }};

// A batch whose CPU vertex array cannot be allocated: vertex size and
// capacity from PROBE_BATCH_VERTEX_SIZE and PROBE_BATCH_MAX.
static ProbeScenario batch_too_large{"batch-too-large", [] {
                                         size_t vertex_size =
                                             strtoull(getenv("PROBE_BATCH_VERTEX_SIZE"), NULL, 10);
                                         uint32_t max_vertices =
                                             (uint32_t)strtoul(getenv("PROBE_BATCH_MAX"), NULL, 10);
                                         quiet_window();
                                         create_batch(vertex_size, max_vertices);
                                         exit(0);
                                     }};
