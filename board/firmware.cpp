#include "board/firmware.h"

#include <algorithm>

#include "host/command.h"
#include "image/memory_map.h"

namespace board {

Run boot_from(uint32_t start) {
    Run run{.start = start, .kernel_entry = LOAD_ADDRESS};
    // Their meaning is between a real firmware and its kernel; these are only easy to recognise.
    run.registers[a0] = 0xA0A0A0A0;
    run.registers[a1] = 0xA1A1A1A1;
    run.registers[a2] = 0xA2A2A2A2;
    run.registers[a3] = 0xA3A3A3A3;
    return run;
}

void require_kernel_entered(const Outcome& outcome) {
    if (outcome.ending != Ending::kernel_entered) {
        host::fail("board: ", describe(outcome));
    }
}

void require_kernel_in_ram(const Board& board, const Outcome& outcome, const host::Path& kernel) {
    // A pipe has been drained by packing it, and what is left would match any RAM.
    if (!std::filesystem::is_regular_file(kernel)) {
        host::fail(kernel.string(), ": not a regular file, so RAM cannot be compared with it");
    }
    const host::Bytes expected = host::read_file(kernel);
    const host::Bytes found = board.read(outcome.address, expected.size());
    const auto difference = std::ranges::mismatch(expected, found).in1;
    if (difference != expected.end()) {
        host::fail("board: RAM does not hold ", kernel.string(), ": the first wrong byte is at ",
                   host::hex(outcome.address + (difference - expected.begin())));
    }
}

}  // namespace board
