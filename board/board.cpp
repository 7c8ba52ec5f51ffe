/*
 * Holds the board's RAM between runs, and checks and translates the addresses by which callers
 * reach it. Placing and reading go through one range check that turns a kseg0 or kseg1 address
 * into an offset in the RAM. A run lends that same RAM to a new Machine, so a program has to be
 * placed first, and what it writes can be read afterwards.
 */
#include "board/board.h"

#include <algorithm>

#include "board/machine.h"
#include "host/command.h"

namespace board {
namespace {

uint32_t ram_offset(uint32_t address, uint64_t size) {
    // Top bits 10 cover 0x80000000 to 0xBFFFFFFF. Both segments show the same memory: 0x80001000
    // and 0xA0001000 each give offset 0x1000.
    const bool in_kseg0_or_kseg1 = address >> 30 == 2;
    const uint32_t offset = physical(address);
    if (!in_kseg0_or_kseg1 || offset + size > ram_size) {
        host::fail(host::grouped(size), " bytes at ", host::hex(address),
                   " lie outside the board's ", ram_size >> 20, " MiB of RAM");
    }
    return offset;
}

}  // namespace

void Board::place(uint32_t address, host::ByteView bytes) {
    std::ranges::copy(bytes, ram_.begin() + ram_offset(address, bytes.size()));
}

void Board::place(const host::ElfFile& program) {
    for (const auto& segment : program.segments()) {
        const uint32_t offset = ram_offset(segment.address, segment.memory_size);
        // RAM starts out filled with ram_pattern, so the whole segment is cleared before its bytes
        // go in; whatever memory_size has beyond them stays zero.
        std::fill_n(ram_.begin() + offset, segment.memory_size, 0);
        place(segment.address, segment.bytes);
    }
}

host::Bytes Board::read(uint32_t address, uint32_t size) const {
    const auto first = ram_.begin() + ram_offset(address, size);
    return {first, first + size};
}

uint32_t Board::read_word(uint32_t address) const {
    return word_at(ram_, ram_offset(address, sizeof(uint32_t)));
}

Outcome Board::run(const Run& run) {
    return Machine(ram_, run).run();
}

std::string describe(const Outcome& outcome) {
    const std::string when = host::hex(outcome.address) + " after " +
                             host::grouped(outcome.instructions) + " instructions";
    switch (outcome.ending) {
    case Ending::kernel_entered:
        return "kernel entered at " + when;
    case Ending::halted:
        return "halted in an endless loop at " + when;
    case Ending::faulted:
        return (outcome.address_is_exact ? "faulted at " : "faulted at or behind ") + when;
    case Ending::limit_reached:
        break;
    }
    return "instruction limit reached at " + when;
}

}  // namespace board
