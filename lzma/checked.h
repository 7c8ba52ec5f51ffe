// How a data error leaves the decoder. There are no exceptions on the board, so each step returns
// a `checked` value, and TRY hands a failure on to the caller. Once the steps are inlined, all that
// is left of this is one branch from the place of the error to the way out.
#pragma once

#include <stdint.h>

// The decoder is one function in the machine code, so that its variables can live in registers.
#define INLINE [[gnu::always_inline]] inline

struct [[nodiscard]] checked {
    uint32_t value = 0;
    bool failed = false;
};

inline constexpr checked done{};
inline constexpr checked data_error{.failed = true};

// The value of `step`; or, if it failed, a return from the function with data_error.
// (Were `result` const, GCC would keep it in memory.)
#define TRY(step)                \
    ({                           \
        checked result = (step); \
        if (result.failed) {     \
            return data_error;   \
        }                        \
        result.value;            \
    })
