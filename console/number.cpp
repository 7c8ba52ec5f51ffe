#include "console/number.h"

namespace {

char digit_character(uint32_t digit, bool upper_case) {
    const char ten = upper_case ? 'A' : 'a';
    return static_cast<char>(digit < 10 ? '0' + digit : ten + (digit - 10));
}

void reverse(char* first, char* last) {
    for (; first < last; ++first, --last) {
        const char c = *first;
        *first = *last;
        *last = c;
    }
}

}  // namespace

// Division yields the last digit first, so the field is written backwards and then turned round.
int32_t lp_FormatNumber(char* buf, uint32_t value, uint32_t base, int32_t negative, int32_t width,
                        int32_t left_adjust, char pad_char, int32_t upper_case) {
    int32_t number_length = 0;
    do {
        buf[number_length++] = digit_character(value % base, upper_case);
        value /= base;
    } while (value != 0);
    if (negative) {
        buf[number_length++] = '-';
    }

    const char pad = left_adjust ? ' ' : pad_char;
    int32_t field_length = number_length;
    while (field_length < width) {
        buf[field_length++] = pad;
    }
    if (negative && pad == '0') {  // Zeros belong between the sign and the digits.
        buf[number_length - 1] = '0';
        buf[field_length - 1] = '-';
    }

    reverse(buf, buf + (left_adjust ? number_length : field_length) - 1);
    return field_length;
}
