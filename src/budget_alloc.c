// The counting allocator (budget_alloc.h).
#include "budget_alloc.h"

#include <stdlib.h>
#include <string.h>

// Room in front of each block for its size and use, keeping the block as
// aligned as malloc's own.
#define BUDGET_BLOCK_HEADER 16

typedef struct BudgetHeader {
    size_t size;
    unsigned long usage;
} BudgetHeader;

_Static_assert(sizeof(BudgetHeader) <= BUDGET_BLOCK_HEADER, "the header fits in front");

void batch2d_budget_begin(BudgetAlloc* b)
{
    b->usage++;
    b->used = 0;
    b->peak = 0;
    b->refused = 0;
    b->failed = 0;
}

// Whether `more` bytes fit on top of what the current use holds; sets
// `refused` when they do not. Counts towards the peak when they fit.
static int budget_reserve(BudgetAlloc* b, size_t more)
{
    if (more > b->budget || b->used > b->budget - more) {
        b->refused = 1;
        return 0;
    }
    if (b->used + more > b->peak)
        b->peak = b->used + more;
    return 1;
}

int batch2d_budget_count(BudgetAlloc* b, size_t size)
{
    if (!budget_reserve(b, size))
        return 0;
    b->used += size;
    b->held += size;
    return 1;
}

void batch2d_budget_uncount(BudgetAlloc* b, size_t size)
{
    b->used -= size;
    b->held -= size;
}

static BudgetHeader budget_header(void* block)
{
    BudgetHeader h;
    memcpy(&h, (unsigned char*)block - BUDGET_BLOCK_HEADER, sizeof h);
    return h;
}

// Marks base as a block of size bytes of the current use and counts it.
static void* budget_hold(BudgetAlloc* b, unsigned char* base, size_t size)
{
    const BudgetHeader h = {size, b->usage};
    memcpy(base, &h, sizeof h);
    b->used += size;
    b->held += size;
    return base + BUDGET_BLOCK_HEADER;
}

// Stops counting a block of `h`: in its use, if that is the current one.
static void budget_release(BudgetAlloc* b, BudgetHeader h)
{
    if (h.usage == b->usage)
        b->used -= h.size;
    b->held -= h.size;
}

void* batch2d_budget_malloc(BudgetAlloc* b, size_t size)
{
    if (!budget_reserve(b, size))
        return NULL;
    unsigned char* base = b->zero_fill ? (unsigned char*)calloc(1, size + BUDGET_BLOCK_HEADER)
                                       : (unsigned char*)malloc(size + BUDGET_BLOCK_HEADER);
    if (base == NULL) {
        b->failed = 1;
        return NULL;
    }
    return budget_hold(b, base, size);
}

void* batch2d_budget_realloc(BudgetAlloc* b, void* block, size_t size)
{
    if (block == NULL)
        return batch2d_budget_malloc(b, size);
    const BudgetHeader old = budget_header(block);
    if (!budget_reserve(b, size))
        return NULL;
    unsigned char* base = (unsigned char*)realloc((unsigned char*)block - BUDGET_BLOCK_HEADER,
                                                  size + BUDGET_BLOCK_HEADER);
    if (base == NULL) {
        b->failed = 1;
        return NULL;
    }
    if (b->zero_fill && size > old.size)
        memset(base + BUDGET_BLOCK_HEADER + old.size, 0, size - old.size);
    budget_release(b, old);
    return budget_hold(b, base, size);
}

void batch2d_budget_free(BudgetAlloc* b, void* block)
{
    if (block == NULL)
        return;
    budget_release(b, budget_header(block));
    free((unsigned char*)block - BUDGET_BLOCK_HEADER);
}

size_t batch2d_budget_peak(const BudgetAlloc* b) { return b->peak; }
