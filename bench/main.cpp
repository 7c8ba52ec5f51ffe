// The program behind `make bench`: what a boot costs, counted on the simulated board.

#include <iomanip>
#include <iostream>

#include "board/firmware.h"
#include "host/command.h"
#include "image/linked_loader.h"

namespace {

// Boots the image once and prints what that took. The figures mean something only for a boot that
// worked, so both requirements are checked ahead of any output.
void measure(host::Arguments arguments) {
    if (arguments.size() != 2) {
        host::fail("usage: bench IMAGE-FOLDER KERNEL");
    }
    const host::Path folder = arguments[0];
    const host::Path kernel = arguments[1];
    const host::ElfFile image(folder / "loader.elf");
    const image::LinkedLoader loader(folder / "loader.debug.elf");

    board::Board board;
    board.place(image);
    const board::Outcome boot = board.run(board::boot_from(image.entry()));
    board::require_kernel_entered(boot);
    board::require_kernel_in_ram(board, boot, kernel);

    // Comes behind require_kernel_in_ram, which turns away a kernel that is not a regular file, so
    // there is a size to ask for. 3,000,000 instructions for a kernel of 1,500,000 bytes print as
    // 2.00.
    const double per_byte = static_cast<double>(boot.instructions) /
                            static_cast<double>(std::filesystem::file_size(kernel));
    // The stack grows down from stack_top: with that at 0x80001000 and a lowest sp of 0x80000F00,
    // the depth is 256 bytes.
    std::cout << "\nThe kernel was entered, and RAM holds it byte for byte.\n"
              << "instructions                " << host::grouped(boot.instructions) << '\n'
              << "instructions a kernel byte  " << std::fixed << std::setprecision(2) << per_byte
              << '\n'
              << "bytes of code               " << host::grouped(loader.code_size()) << '\n'
              << "bytes of messages           " << loader.messages_size() << '\n'
              << "deepest stack, in bytes     " << loader.address_of("stack_top") - boot.lowest_sp
              << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    return host::run_command(argc, argv, measure);
}
