#include "console/serial.h"

namespace {

// A 16550 with its registers four bytes apart, reached through kseg1 so that no cache holds them.
constexpr uintptr_t UART_BASE = 0xB8020000;
constexpr uintptr_t UART_THR = 0x00;  // transmit holding register
constexpr uintptr_t UART_LSR = 0x14;  // line status register
constexpr uint32_t LSR_THRE = 0x20;   // the transmit holding register is empty

volatile uint32_t& uart_register(uintptr_t offset) {
    return *reinterpret_cast<volatile uint32_t*>(UART_BASE + offset);
}

[[gnu::always_inline]] inline void wait_until_empty() {
    while (!(uart_register(UART_LSR) & LSR_THRE)) {
    }
}

}  // namespace

void uart_putc(signed char c) {
    wait_until_empty();
    uart_register(UART_THR) = static_cast<int32_t>(c);
    wait_until_empty();
}

void console_write(uint32_t /*context*/, const char* buffer, int32_t length) {
    if (length == 1 && buffer[0] == '\0') {
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        const char c = buffer[i];
        uart_putc(c);
        if (c == '\n') {
            uart_putc('\r');
        }
    }
}
