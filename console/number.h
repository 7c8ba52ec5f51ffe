#pragma once

#include <stdint.h>

// Writes the magnitude `value` into `buf` as a field of at least `width` bytes, without a NUL, and
// returns the field's length. `negative`, `left_adjust` and `upper_case` are flags, set when not 0.
// A left-adjusted field is padded with spaces, whatever `pad_char` is.
//
// The caller sees to a `base` of 2 or more, and to room for `width` bytes, 33 at the least.
extern "C" int32_t lp_FormatNumber(char* buf, uint32_t value, uint32_t base, int32_t negative,
                                   int32_t width, int32_t left_adjust, char pad_char,
                                   int32_t upper_case);
