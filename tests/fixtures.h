// What the tests share. They run from the project's top folder.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "board/board.h"
#include "image/linked_loader.h"

namespace board {
void PrintTo(const Event& event, std::ostream* out);
}

namespace tests {

using board::Ending;
using board::Event;
using board::Outcome;
using host::Bytes;
using host::ByteView;
using Words = std::vector<std::string>;

Bytes bytes_of(std::string_view text);
Bytes big_endian(const std::vector<uint32_t>& words);

// Seeded data with runs, repeats near and far, and noise, which calls for every kind of symbol.
Bytes sample_data(size_t size, uint32_t seed = 1);

// As `make image KERNEL=` packs by default.
Bytes packed(ByteView kernel);

// A different value in every register.
board::Registers firmware_registers();

struct CommandResult {
    bool succeeded;
    std::string out;
    std::string err;
};

CommandResult run(const Words& words);
CommandResult make(const Words& arguments);  // Without make's own remarks on stderr.
std::string cross_tool(const std::string& name, Words arguments);

// The products of a real `make image PAYLOAD=`.
class Image {
public:
    explicit Image(ByteView payload);

    const Bytes& raw() const { return raw_; }
    uint32_t operator[](std::string_view symbol) const { return linked_.address_of(symbol); }
    host::Path file(const std::string& name) const { return folder_ / name; }
    const std::string& report() const { return report_; }

private:
    host::ScratchFolder folder_{"build"};
    std::string report_;
    Bytes raw_;
    image::LinkedLoader linked_;
};

// An image of small_kernel(), built once.
const Bytes& small_kernel();
const Image& small_image();

// Calls the routines of small_image() one at a time, at their link addresses.
class Routines : public testing::Test {
protected:
    // A string stands for the address of a copy of it, with a NUL behind.
    using Value = std::variant<int64_t, std::string>;
    // To the board, a routine that returns has entered a kernel at its return address.
    static constexpr Ending returned = Ending::kernel_entered;

    Routines();
    Outcome call(std::string_view routine, const std::vector<Value>& values, board::Run run = {});

    board::Board board;
};

}  // namespace tests
