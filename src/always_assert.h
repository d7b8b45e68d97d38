// Internal: an assertion that holds in every build, NDEBUG or not.
//
// The library's preconditions (drawing after set-up, a camera to update) are
// checked in release builds too: a broken one would otherwise write through
// a null pointer. The report and the abort are the C library's own, exactly
// as assert prints them; `assert` itself keeps following NDEBUG.
#ifndef BATCH2D_ALWAYS_ASSERT_H
#define BATCH2D_ALWAYS_ASSERT_H

// <assert.h> may be included again and again, each time following NDEBUG as
// it stands: included once without it, it declares the C library's report
// function, and once more with it, it leaves `assert` as the build chose.
#ifdef NDEBUG
#undef NDEBUG
#include <assert.h>
#define NDEBUG
#endif
#include <assert.h>

#define always_assert(expr)                                                                        \
    ((expr) ? (void)0 : __assert_fail(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))

#endif
