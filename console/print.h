// Formatted printing on the serial console.
//
// A directive is   % [l] [-] [0] [width] [.precision] conversion   in just this order:
//
//   d D   signed decimal      o O   octal          b   binary         c   character
//   u U   unsigned decimal    x X   hexadecimal                       s   string
//
// Each of these takes one 32-bit value. Any other conversion character is sent as itself. The 'l'
// and the precision have no effect. A field or a run of plain text of more than 256 bytes stops the
// system.
#pragma once

#include <stdarg.h>

extern "C" {

void console_printf(const char* format, ...);
void lp_Print(const char* format, va_list arguments);
}
