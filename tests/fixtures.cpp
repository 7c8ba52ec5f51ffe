/*
 * Supplies what the tests share: sample data, packed images, child processes and calls of single
 * routines on the emulated board. Image runs a real make in a scratch folder and reads back the
 * products, and small_image() keeps one such image for the whole test program. Routines places it
 * in a board's memory; call() then lays out arguments, registers and return address as a MIPS
 * caller would and lets the board run. run() lies beneath make() and cross_tool() and captures
 * both output streams as text.
 */
#include "tests/fixtures.h"

#include <random>
#include <regex>

#include "host/command.h"
#include "host/process.h"
#include "image/stream.h"

// Unicorn does not free its map of a page whose code the program has overwritten.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libunicorn.so";
}

extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    // Keeps LeakSanitizer from listing the suppressions it used at exit.
    return "print_suppressions=0";
}

// GoogleTest finds this by its name and namespace when it prints an Event. The names are indexed
// by the kind's number, so they must keep the order of Event::Kind; at() throws for a kind beyond
// them.
void board::PrintTo(const Event& event, std::ostream* out) {
    constexpr std::array kinds{"load",      "store", "uart_load", "uart_store",
                               "cp0_write", "ehb",   "sync",      "cache"};
    *out << kinds.at(event.kind) << ' ' << host::hex(event.address) << ' ' << host::hex(event.value)
         << ' ' << event.width;
}

namespace tests {
namespace {

std::string read_text(const host::Path& path) {
    const Bytes bytes = host::read_file(path);
    return {bytes.begin(), bytes.end()};
}

std::string make_image(ByteView payload, const host::ScratchFolder& folder) {
    host::write_file(folder / "payload", payload);
    const CommandResult result = make(
        {"image", "PAYLOAD=" + (folder / "payload").string(), "OUT=" + (folder / "").string()});
    // Stops with make's own error text, as an Image without its products would be of no use.
    if (!result.succeeded) {
        host::fail(result.err);
    }
    return result.out + result.err;
}

}  // namespace

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

Bytes big_endian(const std::vector<uint32_t>& words) {
    Bytes bytes;
    for (const uint32_t word : words) {
        for (const int shift : {24, 16, 8, 0}) {
            // The conversion to a byte keeps the low 8 bits of each shift, so 0x81800000 becomes
            // 81 80 00 00.
            bytes.push_back(word >> shift);
        }
    }
    return bytes;
}

Bytes sample_data(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    const auto up_to_power = [&](uint32_t powers) {
        // Draws the power first and then a number up to it, so small numbers are far more frequent
        // than large ones. With 9 powers the limit is 1 to 256; as a byte, 256 wraps to 0.
        const uint32_t limit = 1U << random() % powers;
        return 1 + random() % limit;
    };
    Bytes data;
    // Four distances stay in use across rounds, which gives an encoder repeated distances to find.
    // They start as 1, valid as soon as one byte is there.
    std::array<size_t, 4> distances{1, 1, 1, 1};
    while (data.size() < size) {
        data.push_back(up_to_power(9));
        size_t& distance = distances.at(random() % distances.size());
        if (random() % 2) {
            // Held to the bytes already present. The data only grows, so a stored distance stays
            // valid in later rounds.
            distance = std::min<size_t>(up_to_power(22), data.size());
        }
        // Copies byte by byte, since the length may exceed the distance: distance 1 repeats the
        // last byte as a run.
        for (size_t length = random() % 2 ? up_to_power(10) : 0; length > 0; --length) {
            data.push_back(data[data.size() - distance]);
        }
    }
    // The last copy may overshoot by several hundred bytes.
    data.resize(size);
    return data;
}

Bytes packed(ByteView kernel) {
    return image::compress(kernel, {.lc = 1, .lp = 2, .pb = 2});
}

board::Registers firmware_registers() {
    board::Registers registers{};
    for (uint32_t number = board::at; number <= board::ra; ++number) {
        // Register 4, for example, gets 0xF0000001 + 0x040404 = 0xF0040405, so a swapped or lost
        // register shows. Register zero keeps its 0.
        registers[number] = 0xF0000001 + number * 0x010101;
    }
    return registers;
}

// A failing program is not an error here: the caller decides on `succeeded`.
CommandResult run(const Words& words) {
    const host::ScratchFolder folder("build");
    const bool succeeded = host::run_program(words, folder / "out", folder / "err");
    return {succeeded, read_text(folder / "out"), read_text(folder / "err")};
}

CommandResult make(const Words& arguments) {
    // As a user would run it, and not as a part of the make that runs the tests.
    Words words{"env", "--unset=MAKEFLAGS", "--unset=MAKELEVEL", "make"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    CommandResult result = run(words);
    // Takes out make's closing "make: *** ..." line, so that what is left on stderr is the message
    // of the build itself. The image build tests count its lines.
    result.err = std::regex_replace(result.err, std::regex("make: \\*\\*\\* .*\n"), "");
    return result;
}

std::string cross_tool(const std::string& name, Words arguments) {
    const char* prefix = std::getenv("CROSS_COMPILE");
    arguments.insert(arguments.begin(), (prefix ? prefix : "mips-linux-gnu-") + name);
    const CommandResult result = run(arguments);
    EXPECT_TRUE(result.succeeded);
    // A warning from the tool counts as a failure too, even when it exits with success.
    EXPECT_EQ(result.err, "");
    return result.out;
}

// Members are initialised in the order of their declaration: the folder, then the build that fills
// it, and only then the two files read from it. Reordering them in the class would read products
// that do not exist yet.
Image::Image(ByteView payload)
    : report_(make_image(payload, folder_)),
      raw_(host::read_file(file("loader.bin"))),
      linked_(file("loader.debug.elf")) {}

const Bytes& small_kernel() {
    static const Bytes kernel = sample_data(20'000);
    return kernel;
}

const Image& small_image() {
    static const Image image(packed(small_kernel()));
    return image;
}

Routines::Routines() {
    board.place(0x81800000, small_image().raw());
}

// Start, registers and kernel entry in `run` are overwritten; what else the caller set in it, such
// as the events to record, is kept.
Outcome Routines::call(std::string_view routine, const std::vector<Value>& values, board::Run run) {
    constexpr uint32_t return_address = 0x80001000;
    constexpr uint32_t stack = 0x80010000;
    uint32_t free_memory = 0x83000000;

    std::vector<uint32_t> words;
    for (const Value& value : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            words.push_back(free_memory);
            board.place(free_memory, bytes_of(*text + '\0'));
            // Strings lie back to back with their NULs, so a later one may start at an odd
            // address.
            free_memory += text->size() + 1;
        } else {
            words.push_back(std::get<int64_t>(value));
        }
    }

    // Under o32 the first four words go in registers, and leave their slots on the stack unfilled.
    run.registers = firmware_registers();
    for (size_t i = 0; i < std::min<size_t>(words.size(), 4); ++i) {
        // The marker in the slot shows up if a routine reads a register argument from the stack. A
        // fifth argument lands at stack + 16.
        run.registers[board::a0 + i] = std::exchange(words[i], 0xDEADDEAD);
    }
    board.place(stack, big_endian(words));
    run.registers[board::sp] = stack;
    run.registers[board::ra] = return_address;
    run.start = small_image()[routine];
    run.kernel_entry = return_address;
    // Caps the caller's limit, so that a routine that never returns ends the test instead of
    // hanging it.
    run.instruction_limit = std::min<uint64_t>(run.instruction_limit, 100'000'000);
    return board.run(run);
}

}  // namespace tests
