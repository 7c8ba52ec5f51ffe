// The simulated board: a big-endian MIPS 24Kc with RAM and a UART, and the part that the firmware
// plays in placing a program and jumping to it. Caches are not modelled: their operations are only
// recorded.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "host/elf.h"
#include "host/file.h"

namespace board {

inline constexpr uint32_t ram_size = 64 << 20;
inline constexpr uint8_t ram_pattern = 0xA5;  // Real RAM does not come up as zeros.

// clang-format off
enum Register {
    zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
    s0,   s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra,
};
// clang-format on
using Registers = std::array<uint32_t, 32>;

struct Event {
    enum Kind { load, store, uart_load, uart_store, cp0_write, ehb, sync, cache };

    Kind kind;
    // As the program gave it, but the UART sees no segments and reports its kseg1 address. For
    // cp0_write, the register + 32 * select.
    uint32_t address = 0;
    uint32_t value = 0;  // What was stored, written or read from the UART; the cache operation.
    uint32_t width = 0;  // Of a load or a store, in bytes.

    bool operator==(const Event&) const = default;
};

enum class Ending { kernel_entered, halted, faulted, limit_reached };

struct Outcome {
    Ending ending = Ending::halted;
    // The kernel's entry, the endless loop, the next instruction, or what could not be reached.
    uint32_t address = 0;
    // For an instruction that traps, the emulator knows only where its straight run of code began.
    bool address_is_exact = true;
    uint64_t instructions = 0;  // With every delay slot, annulled or not.
    uint32_t lowest_sp = 0;     // As seen behind each branch, once the program has set sp.
    Registers registers{};
    std::string console;
    std::vector<Event> events;
};

// One line on how a run ended.
std::string describe(const Outcome& outcome);

struct Run {
    uint32_t start = 0;
    Registers registers{};
    // The run ends when the program jumps here; starting here does not count.
    std::optional<uint32_t> kernel_entry{};
    uint64_t instruction_limit = 10'000'000'000;

    // What the firmware left in coprocessor 0, by register: reads of these give just these values.
    std::map<uint32_t, uint32_t> cp0{};
    // The readings of the UART's line status, the last of which stays.
    std::deque<uint32_t> uart_status{0x60};

    std::vector<Event::Kind> record{};
    std::function<void(char)> on_character{};
    // Called ahead of the instruction at each of these addresses.
    std::map<uint32_t, std::function<void(const Registers&)>> probes{};
};

class Board {
public:
    // Addresses are in kseg0 or kseg1, and a range outside the RAM is a failure.
    void place(uint32_t address, host::ByteView bytes);
    void place(const host::ElfFile& program);
    host::Bytes read(uint32_t address, uint32_t size) const;
    uint32_t read_word(uint32_t address) const;

    // The RAM keeps its contents from one run to the next; the processor starts afresh.
    Outcome run(const Run& run);

private:
    host::Bytes ram_ = host::Bytes(ram_size, ram_pattern);
};

}  // namespace board
