// Internal: malloc, realloc and free that count the bytes they hold and
// refuse whatever would take one use past its budget. The image decoder
// and FreeType each allocate through an instance of their own, so a hostile
// file cannot make either hold more than its budget (a PNG or WOFF header
// can claim gigabytes).
//
// Each block carries its size in front, so that free and realloc count it,
// and the use it was allocated in. A "use" (one decode, one font load)
// begins with batch2d_budget_begin: the budget applies to what the use itself
// holds, whatever was held before it or is freed during it.
//
// Plain C that C++ can call, so that the MemorySanitizer fuzz target builds
// it with the C library alone. Not thread-safe: one use at a time.
#ifndef BATCH2D_BUDGET_ALLOC_H
#define BATCH2D_BUDGET_ALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BudgetAlloc {
    size_t budget;       // most bytes one use may hold at once
    int zero_fill;       // blocks come zeroed, and so does what a realloc adds
    size_t held;         // bytes held now, by every use
    size_t used;         // of them, the current use's: blocks and what batch2d_budget_count added
    size_t peak;         // most bytes the current use held at once
    unsigned long usage; // the current use's number, kept in its blocks
    int refused;         // an allocation of the current use would have passed the budget
    int failed;          // the C library refused an allocation of the current use
} BudgetAlloc;

// An instance with nothing held yet.
// clang-format off
#define BUDGET_ALLOC_INIT(budget, zero_fill) {(budget), (zero_fill), 0, 0, 0, 0, 0, 0}
// clang-format on

// Begins a use: blocks held now no longer count against the budget, and
// the peak and both flags start again.
void batch2d_budget_begin(BudgetAlloc* b);

// Counts `size` bytes held outside the allocator (the encoded bytes a
// decode reads) if they fit; batch2d_budget_uncount gives them back before the use
// ends.
int batch2d_budget_count(BudgetAlloc* b, size_t size);
void batch2d_budget_uncount(BudgetAlloc* b, size_t size);

// A block of `size` bytes, or NULL past the budget or when the C library
// refuses.
void* batch2d_budget_malloc(BudgetAlloc* b, size_t size);
// The block resized to `size` bytes (a new one for NULL), counted as if the
// old and the new block were both held, as they are when it moves; NULL,
// with the old block left as it was, past the budget or when the C
// library refuses.
void* batch2d_budget_realloc(BudgetAlloc* b, void* block, size_t size);
// Frees a block from batch2d_budget_malloc or batch2d_budget_realloc; NULL is ignored.
void batch2d_budget_free(BudgetAlloc* b, void* block);

// The most bytes the current use held at once.
size_t batch2d_budget_peak(const BudgetAlloc* b);

#ifdef __cplusplus
}
#endif

#endif
