// A boot as a user sees it, for the commands on top of the board.
#pragma once

#include "board/board.h"

namespace board {

// The firmware's jump to an image at `start`, up to the kernel's first instruction.
Run boot_from(uint32_t start);

// Fails unless the run ended in the kernel.
void require_kernel_entered(const Outcome& outcome);

// Fails unless the RAM holds the file `kernel` where the run entered it.
void require_kernel_in_ram(const Board& board, const Outcome& outcome, const host::Path& kernel);

}  // namespace board
