// The serial port, used just as the firmware set it up.
#pragma once

#include <stdint.h>

extern "C" {

// Sends one character and returns once the port has taken it over. There is no time-out.
void uart_putc(signed char c);

// Sends `length` bytes, with a carriage return behind each line feed. A lone NUL is the mark with
// which lp_Print ends a format, and is not sent.
void console_write(uint32_t context, const char* buffer, int32_t length);
}
