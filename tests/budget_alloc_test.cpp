// The counting allocator under the image decoder and FreeType: what it
// refuses, what it counts (a realloc as both blocks, the bytes counted from
// outside), and that a use begun late is measured from where it began.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "budget_alloc.h"

namespace
{

// One step against an allocator: allocate (into a numbered slot), resize
// a slot's block, free it, count bytes held elsewhere, or begin a use.
enum Op { ALLOC, REALLOC, FREE, COUNT, BEGIN };

struct Step {
    Op op;
    int slot;    // the block's slot (ALLOC, REALLOC, FREE)
    size_t size; // bytes (ALLOC, REALLOC, COUNT)
    bool fits;   // the step succeeds
};

struct Case {
    const char* name;
    size_t budget;
    std::vector<Step> steps;
    size_t held;  // held at the end
    size_t peak;  // the last use's peak
    bool refused; // the last use was refused something
};

} // namespace

TEST(BudgetAlloc, RefusesPastTheBudgetAndCountsWhatIsHeld)
{
    const Case cases[] = {
        {"exactly the budget fits",
         100,
         {{ALLOC, 0, 60, true}, {ALLOC, 1, 40, true}},
         100,
         100,
         false},
        {"one byte past it is refused",
         100,
         {{ALLOC, 0, 60, true}, {ALLOC, 1, 41, false}},
         60,
         60,
         true},
        {"a block larger than the budget alone", 100, {{ALLOC, 0, 101, false}}, 0, 0, true},
        {"a freed block makes room",
         100,
         {{ALLOC, 0, 60, true}, {FREE, 0, 0, true}, {ALLOC, 1, 100, true}},
         100,
         100,
         false},
        // A block that moves is held twice for a moment.
        {"a realloc counts the old and the new block",
         100,
         {{ALLOC, 0, 50, true}, {REALLOC, 0, 51, false}},
         50,
         50,
         true},
        {"a realloc within the budget",
         100,
         {{ALLOC, 0, 30, true}, {REALLOC, 0, 70, true}, {REALLOC, 0, 10, true}},
         10,
         100,
         false},
        {"a realloc of no block allocates", 100, {{REALLOC, 0, 80, true}}, 80, 80, false},
        {"counted bytes take room",
         100,
         {{COUNT, -1, 70, true}, {ALLOC, 0, 31, false}, {ALLOC, 1, 30, true}},
         100,
         100,
         true},
        // What was held before the use began does not count against it, and
        // freeing it then does not give the use more than its budget.
        {"a use counts from where it began",
         100,
         {{ALLOC, 0, 90, true},
          {BEGIN, -1, 0, true},
          {ALLOC, 1, 100, true},
          {FREE, 0, 0, true},
          {ALLOC, 2, 1, false}},
         100,
         100,
         true},
        {"beginning again clears the flag and the peak",
         100,
         {{ALLOC, 0, 101, false}, {ALLOC, 1, 20, true}, {BEGIN, -1, 0, true}, {ALLOC, 2, 5, true}},
         25,
         5,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetAlloc b = BUDGET_ALLOC_INIT(c.budget, 0);
        batch2d_budget_begin(&b);
        void* blocks[4] = {};
        for (const Step& s : c.steps) {
            bool ok = true;
            switch (s.op) {
            case ALLOC:
                blocks[s.slot] = batch2d_budget_malloc(&b, s.size);
                ok = blocks[s.slot] != nullptr;
                break;
            case REALLOC: {
                void* moved = batch2d_budget_realloc(&b, blocks[s.slot], s.size);
                ok = moved != nullptr;
                if (ok)
                    blocks[s.slot] = moved;
                break;
            }
            case FREE:
                batch2d_budget_free(&b, blocks[s.slot]);
                blocks[s.slot] = nullptr;
                break;
            case COUNT: ok = batch2d_budget_count(&b, s.size) != 0; break;
            case BEGIN: batch2d_budget_begin(&b); break;
            }
            EXPECT_EQ(ok, s.fits) << "step " << (&s - c.steps.data());
        }
        EXPECT_EQ(b.held, c.held);
        EXPECT_EQ(batch2d_budget_peak(&b), c.peak);
        EXPECT_EQ(b.refused != 0, c.refused);
        EXPECT_EQ(b.failed, 0);
        for (void* block : blocks)
            batch2d_budget_free(&b, block);
    }
}

// A refused realloc leaves the block as it was; a zero-filling instance
// gives zeros past the old contents, which stay.
TEST(BudgetAlloc, ReallocKeepsTheContentsAndZeroFillsWhatItAdds)
{
    BudgetAlloc b = BUDGET_ALLOC_INIT(1000, 1);
    batch2d_budget_begin(&b);
    unsigned char* block = (unsigned char*)batch2d_budget_malloc(&b, 16);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(block[i], 0) << i;
    memset(block, 0xA5, 16);
    EXPECT_EQ(batch2d_budget_realloc(&b, block, 990), nullptr);
    EXPECT_EQ(b.held, 16u);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(block[i], 0xA5) << i;
    block = (unsigned char*)batch2d_budget_realloc(&b, block, 400);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(block[i], i < 16 ? 0xA5 : 0) << i;
    batch2d_budget_free(&b, block);
    EXPECT_EQ(b.held, 0u);
}
