// The file utilities: the whole-file reader and growable arrays (growth
// rule, failure to grow).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <batch2d/slibs.h>
#include "support.h"

namespace fs = std::filesystem;

// Appends the file to *text, then copies by size and not up to a terminator, so zero bytes inside
// the content are compared too. The block stays in text->data for the caller to free.
static std::string read_into(const std::string& path, sl_string* text)
{
    sl_read_file(path.c_str(), text);
    return std::string(text->data, text->size);
}

// --- the whole-file reader ---------------------------------------------------

TEST(ReadFile, AppendsEveryByteAfterWhatTheStringHoldsWithoutTerminator)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string before;
        std::string content;
        // Capacity after the read. It follows the same 2c + 1 steps as single appends: 32 bytes
        // into an empty string go past 1, 3, 7, 15 and 31 and end at 63, while the empty file
        // leaves the 3 as it was.
        size_t capacity;
    } cases[] = {
        // 3 + 4 bytes: a terminator would push the capacity from 7 to 15.
        {"after three", "abc", std::string("d\0\r\n", 4), 7},
        {"binary into empty", "", std::string("\xff\x00\x1a\n\n", 5), 7},
        {"empty file", "xyz", "", 3},
        {"32 bytes", "", std::string(32, 'q'), 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sl_string text = {NULL, 0, 0};
        // Three single appends leave the array exactly full at capacity 3, so the read has to grow
        // it.
        for (char ch : c.before)
            sl_append(&text, ch);
        std::string path = dir.write(c.name, c.content);
        EXPECT_EQ(read_into(path, &text), c.before + c.content);
        EXPECT_EQ(text.size, c.before.size() + c.content.size());
        EXPECT_EQ(text.capacity, c.capacity);
        free(text.data);
    }
    // Nothing to append leaves an empty string all zero.
    sl_string empty = {NULL, 0, 0};
    // The array was never allocated here, so this shows that an empty file causes no allocation at
    // all.
    sl_read_file(dir.write("nothing", "").c_str(), &empty);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.capacity, 0u);
}

// Each case makes something named "input" in a fresh directory and lets a child process read it,
// because a failed read ends the process. The child runs inside that directory, so its messages
// hold the bare name and not a random path.
TEST(ReadFile, PathsThatAreNotReadableFilesEndTheProcess)
{
    const std::string cannot_open = "Error: could not open file input\n";
    const std::string cannot_read = "Error: could not read file input\n";
    // A file that claims more bytes than it yields: sysfs reports a page.
    const char* short_file = "/sys/devices/system/cpu/online";
    struct stat st {
    };
    // These two checks guard the premise of the "shorter than its size" case: if the reported size
    // were no larger than the few bytes the file really yields, the case would prove nothing.
    ASSERT_EQ(stat(short_file, &st), 0);
    ASSERT_GT(st.st_size, 64);

    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        // Runs the child as user 65534 through setpriv. Root may read a file whatever its mode, so
        // the 0600 case could not fail under root. Switching users itself needs privileges.
        bool unprivileged;
        std::string out, err;
        int status;
    } cases[] = {
        {"regular file", [](const TempDir& d) { d.write("input", "text\n"); }, false, "old:text\n",
         "", 0},
        {"missing", [](const TempDir&) {}, false, "", cannot_open, 1},
        {"directory", [](const TempDir& d) { fs::create_directory(d.file("input")); }, false, "",
         cannot_open, 1},
        // Opened for reading with no writer it would block for ever.
        {"fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("input").c_str(), 0644), 0); },
         false, "", cannot_open, 1},
        {"endless device",
         [](const TempDir& d) { fs::create_symlink("/dev/zero", d.file("input")); }, false, "",
         cannot_open, 1},
        {"shorter than its size",
         [&](const TempDir& d) { fs::create_symlink(short_file, d.file("input")); }, false, "",
         cannot_read, 1},
        {"readable by all, unprivileged",
         [](const TempDir& d) {
             d.write("input", "shared");
             // Sets the mode outright, because the mode a new file gets depends on the umask. The
             // other user can reach the file at all because TempDir opens its directory to
             // everyone.
             chmod(d.file("input").c_str(), 0644);
         },
         true, "old:shared", "", 0},
        {"owner only, unprivileged",
         [](const TempDir& d) {
             d.write("input", "secret");
             chmod(d.file("input").c_str(), 0600);
         },
         true, "", cannot_open, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        std::vector<std::string> argv = {SCENARIO_PATH, "read-file"};
        if (c.unprivileged)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        // The limit turns a read that blocks or never ends into a failed case: after 10 seconds
        // the child is killed and its status is 137, which no case expects.
        ProcessResult r = wait_process(spawn_process(argv, dir.path.string()), 10.0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(without_sanitizer_lines(r.err), c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// --- growable arrays ---------------------------------------------------------

TEST(GrowableArray, AppendingOneByteAtATimeGrowsAtSizes0_1_3_7_15)
{
    sl_string text = {NULL, 0, 0};
    std::vector<std::pair<size_t, size_t>> growth; // (size before, new capacity)
    for (int i = 0; i < 40; i++) {
        size_t before = text.capacity;
        sl_append(&text, (char)('a' + i % 26));
        // The append has already happened, so the size before it is size - 1. Only appends that
        // change the capacity are recorded.
        if (text.capacity != before)
            growth.emplace_back(text.size - 1, text.capacity);
    }
    // Each new capacity is twice the old one plus one, as in 2 x 7 + 1 = 15. The 40 bytes fit in
    // 63, so there are six steps.
    EXPECT_EQ(growth, (std::vector<std::pair<size_t, size_t>>{
                          {0, 1}, {1, 3}, {3, 7}, {7, 15}, {15, 31}, {31, 63}}));
    std::string expected;
    for (int i = 0; i < 40; i++)
        expected += (char)('a' + i % 26);
    // Checks that the bytes written before each growth survived it.
    EXPECT_EQ(std::string(text.data, text.size), expected);
    free(text.data);
}

TEST(GrowableArray, GrowthThatCannotHappenEndsTheProcessKeepingTheBlock)
{
    // Chosen around the limit of a 64-bit size_t: 7 x 2^61 still fits below 2^64, and 8 x 2^61
    // would be 2^64 itself.
    const size_t huge = (size_t)1 << 61;
    // A full array of capacity c asks for 2c + 1 elements. For SIZE_MAX / 2 that is exactly
    // SIZE_MAX, the largest count there is, so this case still names a target where the case that
    // cannot be counted says "beyond".
    struct Case {
        size_t elem_size, capacity;
        std::string out, err;
        int status;
    } cases[] = {
        {1, 3, "block: kept, capacity 7\n", "", 0},
        // 3 x 2^61 bytes fits in a size_t, but no allocator can provide it.
        {huge, 1, "block: kept, capacity 1\n", "Error: could not grow array to 3 elements\n", 1},
        {huge, 3, "block: kept, capacity 3\n", "Error: could not grow array to 7 elements\n", 1},
        // 9 x 2^61 bytes cannot even be counted.
        {huge, 4, "block: kept, capacity 4\n", "Error: could not grow array beyond 4 elements\n",
         1},
        {1, SIZE_MAX / 2, "block: kept, capacity " + std::to_string(SIZE_MAX / 2) + "\n",
         "Error: could not grow array to " + std::to_string(SIZE_MAX) + " elements\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elem_size) + " x " + std::to_string(c.capacity));
        ProcessResult r = run_process(
            {SCENARIO_PATH, "grow-array", std::to_string(c.elem_size), std::to_string(c.capacity)});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(without_sanitizer_lines(r.err), c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(GrowableArray, AppendPastTheLargestCapacityLeavesTheArrayAsItWas)
{
    // 2^63 is the smallest capacity for which 2c + 1 no longer fits in a size_t, one more than the
    // last case of the test above.
    const std::string limit = std::to_string(SIZE_MAX / 2 + 1);
    ProcessResult r = run_process({SCENARIO_PATH, "append-past-limit"});
    EXPECT_EQ(r.out, "same block: 1, text: abc, size " + limit + ", capacity " + limit + "\n");
    EXPECT_EQ(r.err, "Error: could not grow array beyond " + limit + " elements\n");
    EXPECT_EQ(r.status, 1);
}
