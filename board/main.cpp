// Boots a program on the simulated board, with the console on the terminal.

#include <iostream>

#include "board/firmware.h"
#include "host/command.h"

namespace board {
namespace {

constexpr const char* usage = "usage: board [--expect KERNEL] [--run-kernel] IMAGE.elf";

struct Options {
    std::string image;
    std::optional<std::string> expected_kernel;  // The file that RAM must hold at the hand-over.
    bool run_kernel = false;                     // Go on into the kernel, until it rests in a loop.
};

// Takes options and the image in any order, but just one image: a second name ends in the usage
// message.
Options parse(host::Arguments arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // An `--expect` with no file behind it matches no branch and so reaches the usage message
        // too.
        if (arguments[i] == "--expect" && i + 1 < arguments.size()) {
            options.expected_kernel = arguments[++i];
        } else if (arguments[i] == "--run-kernel") {
            options.run_kernel = true;
        } else if (options.image.empty() && !arguments[i].starts_with("--")) {
            options.image = arguments[i];
        } else {
            host::fail(usage);
        }
    }
    if (options.image.empty()) {
        host::fail(usage);
    }
    return options;
}

void show(char character) {
    // Flushed each time, so that a line the program leaves unfinished is still seen if it hangs.
    std::cout << character << std::flush;
}

void boot(host::Arguments arguments) {
    const Options options = parse(arguments);
    const host::ElfFile image(options.image);
    Board board;
    board.place(image);

    Run run = boot_from(image.entry());
    run.on_character = show;
    const Outcome loader = board.run(run);
    require_kernel_entered(loader);
    std::cout << "board: " << describe(loader) << '\n';

    // Compared before the kernel runs, since a running kernel may change its own bytes in RAM.
    if (options.expected_kernel) {
        require_kernel_in_ram(board, loader, *options.expected_kernel);
        std::cout << "board: RAM holds " << *options.expected_kernel << ", byte for byte\n";
    }
    if (options.run_kernel) {
        // Goes on from the hand-over with the loader's registers and the RAM as it was left. No
        // kernel_entry is given, so this run ends in a halt, a fault or at the instruction limit.
        const Outcome kernel = board.run(
            {.start = loader.address, .registers = loader.registers, .on_character = show});
        // For a kernel, coming to rest is the good ending.
        if (kernel.ending != Ending::halted) {
            host::fail("board: in the kernel, ", describe(kernel));
        }
    }
}

}  // namespace
}  // namespace board

int main(int argc, char** argv) {
    return host::run_command(argc, argv, board::boot);
}
