#include "console/print.h"

#include "console/number.h"
#include "console/serial.h"

namespace {

constexpr int32_t piece_limit = 256;

// Its NUL tells console_write that a format has ended. The link layout opens the messages with it.
[[gnu::section(".rodata.empty_message")]] constexpr char empty_message[] = "";
constexpr char fatal_message[] = "fatal error in lp_Print!";

struct directive {
    bool left_adjust;
    char pad_char;
    int32_t width;
    char conversion;
};

void send(const char* piece, int32_t length) {
    console_write(0, piece, length);
}

// Inlined so that the fatal stop needs no more stack than any other piece.
[[gnu::always_inline]] inline void require_fit(int32_t piece_length) {
    if (piece_length > piece_limit) {
        send(fatal_message, sizeof fatal_message - 1);
        for (;;) {
        }
    }
}

// Only for comparing with a letter: other characters come out changed, but never as letters.
int lower_case(char c) {
    return c | ('a' - 'A');
}

// The number of bytes in front of the first `stop` or NUL.
int32_t length_until(const char* text, char stop) {
    int32_t length = 0;
    while (text[length] != stop && text[length] != '\0') {
        ++length;
    }
    return length;
}

bool skip(const char*& position, char expected) {
    if (*position != expected) {
        return false;
    }
    ++position;
    return true;
}

// Wraps at 32 bits, so a long enough number comes out negative.
int32_t parse_decimal(const char*& position) {
    uint32_t value = 0;
    while (*position >= '0' && *position <= '9') {
        value = value * 10 + (*position++ - '0');
    }
    return static_cast<int32_t>(value);
}

// Starts behind the '%' and leaves `position` on the conversion character.
directive parse_directive(const char*& position) {
    skip(position, 'l');
    const bool left_adjust = skip(position, '-');
    const char pad_char = skip(position, '0') ? '0' : ' ';
    const int32_t width = parse_decimal(position);
    if (skip(position, '.')) {
        parse_decimal(position);
    }
    return {left_adjust, pad_char, width, *position};
}

// 0 for a conversion that is not numeric.
uint32_t base_of(char conversion) {
    switch (lower_case(conversion)) {
    case 'b':
        return conversion == 'b' ? 2 : 0;
    case 'o':
        return 8;
    case 'd':
    case 'u':
        return 10;
    case 'x':
        return 16;
    default:
        return 0;
    }
}

int32_t number_field(char* field_buf, const directive& d, uint32_t base, uint32_t word) {
    require_fit(d.width);
    const bool negative = lower_case(d.conversion) == 'd' && static_cast<int32_t>(word) < 0;
    return lp_FormatNumber(field_buf, negative ? -word : word, base, negative, d.width,
                           d.left_adjust, d.pad_char, d.conversion == 'X');
}

// For 's', `word` is a string's address; for 'c', it is the one character.
int32_t text_field(char* field_buf, const directive& d, uint32_t word) {
    const bool is_string = d.conversion == 's';
    const char* string = reinterpret_cast<const char*>(word);
    const int32_t length = is_string ? length_until(string, '\0') : 1;
    const int32_t field_length = d.width > length ? d.width : length;
    require_fit(field_length);

    for (int32_t i = 0; i < field_length; ++i) {
        field_buf[i] = ' ';
    }
    char* text = d.left_adjust ? field_buf : field_buf + field_length - length;
    for (int32_t i = 0; i < length; ++i) {
        text[i] = is_string ? string[i] : static_cast<char>(word);
    }
    return field_length;
}

}  // namespace

void lp_Print(const char* format, va_list arguments) {
    char field_buf[piece_limit];
    for (;;) {
        const int32_t run_length = length_until(format, '%');
        require_fit(run_length);
        send(format, run_length);
        format += run_length;
        if (!skip(format, '%')) {
            break;
        }

        const directive d = parse_directive(format);
        if (d.conversion == '\0') {
            continue;  // The format ends inside the directive, which is dropped.
        }
        const uint32_t base = base_of(d.conversion);
        if (base != 0 || d.conversion == 'c' || d.conversion == 's') {
            const uint32_t word = va_arg(arguments, uint32_t);
            send(field_buf, base != 0 ? number_field(field_buf, d, base, word)
                                      : text_field(field_buf, d, word));
        } else {
            send(format, 1);
        }
        ++format;
    }
    send(empty_message, 1);  // the end call
}

void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, arguments);
    va_end(arguments);
}
