/*
 * Boots whole images on the emulated board and checks the console text, the unpacked kernel, the
 * registers at the handover, the stores and the cache operations. boot() loads loader.elf, lays a
 * patch over the payload if asked, and runs with the events in `record` switched on. The loader
 * starts at 0x80060000, continues from its link address 0x81800000 and unpacks the kernel over the
 * place it started from. Expected cache events come from walk_over and are compared with what
 * kernel_walk cuts out of the outcome.
 */
#include "image/stream.h"
#include "tests/fixtures.h"
#include "tests/symbol_encoder.h"

namespace tests {
namespace {

// As they stand on the wire.
const std::string banner =
    "\n\r\n\rLorvane kernel loader for AR7XXX/AR9XXX\n\r"
    "This image carries an LZMA-compressed kernel.\n\r";
// The image stores these messages with "\n" alone; the "\r" behind each is added on the way to the
// console.
const std::string booted =
    banner + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
const std::string bad_header =
    banner + "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const std::string bad_data =
    banner + "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";

class Loading : public testing::Test {
protected:
    // `patch` goes over the payload from `offset` on: the image build would refuse most of these.
    Outcome boot(const Image& image, uint32_t offset = 0, const Bytes& patch = {}) {
        // Loaded afresh for each boot, since the kernel of an earlier one has overwritten this
        // place. The patch has to come after it, or the file would cover it again.
        board.place(host::ElfFile(image.file("loader.elf")));
        // The symbols hold link addresses from 0x81800000 on, while the file is loaded at
        // 0x80060000. The difference is 0x017A0000.
        board.place(image["payload_start"] - 0x017A0000 + offset, patch);
        // Start and kernel entry are one address, because the kernel ends up where the loader was
        // first placed.
        return board.run({.start = 0x80060000,
                          .registers = firmware_registers(),
                          .kernel_entry = 0x80060000,
                          .instruction_limit = 1'000'000'000,
                          .record = record});
    }

    // The cache operations of the loading sequence, which follow the only `sync` of a boot.
    static std::vector<Event> kernel_walk(const Outcome& outcome) {
        const auto sync = std::ranges::find(outcome.events, Event{Event::sync});
        // If there is no sync, the full list comes back, so that its absence does not pass for an
        // empty walk.
        return {sync == outcome.events.end() ? outcome.events.begin() : sync + 1,
                outcome.events.end()};
    }

    // Two operations for each line of 32 bytes, 0x15 before 0x10 on the same address. The lists
    // are compared as a whole, so the order counts as well.
    static std::vector<Event> walk_over(uint32_t lines) {
        std::vector<Event> events;
        for (uint32_t line = 0; line < lines; ++line) {
            events.push_back({Event::cache, 0x80060000 + 32 * line, 0x15});
            events.push_back({Event::cache, 0x80060000 + 32 * line, 0x10});
        }
        return events;
    }

    board::Board board;
    // A test that needs other events, or none, assigns this before it calls boot().
    std::vector<Event::Kind> record{Event::cache, Event::sync, Event::ehb, Event::cp0_write};
};

TEST_F(Loading, HandsOverWithTheFirmwaresRegistersAndTheVariablesSet) {
    using namespace board;
    const Image& image = small_image();
    const Outcome outcome = boot(image);
    ASSERT_EQ(outcome.ending, Ending::kernel_entered);
    EXPECT_EQ(outcome.console, booted);
    EXPECT_EQ(board.read(0x80060000, 20'000), small_kernel());

    for (const Register kept : {a0, a1, a2, a3, s0, s1, s2, s3, s4, s5, s6, s7, fp, gp, k0, k1}) {
        EXPECT_EQ(outcome.registers[kept], firmware_registers()[kept]) << kept;
    }
    // t9 holds the address of the jump into the kernel.
    EXPECT_EQ(outcome.registers[t9], 0x80060000);
    // Lies 0x5C behind the kernel's start, in memory that now holds the kernel, so there is no
    // loader left to return to.
    EXPECT_EQ(outcome.registers[ra], 0x8006005C);
    // Leaves the kernel the 16 bytes of argument slots that an o32 caller provides.
    EXPECT_EQ(outcome.registers[sp], image["stack_top"] - 16);

    const uint32_t data = image["payload_start"] + 13;
    // The eight variables in order: length and address of the data behind the 13-byte header, lc,
    // lp, pb and the workspace, then the unpacked size and the kernel's address. The middle four
    // form the decoder's state.
    EXPECT_EQ(board.read(image["vars_start"], 32),
              big_endian({image["payload_end"] - data, data, 1, 2, 2, image["stack_top"], 20'000,
                          0x80060000}));
}

TEST_F(Loading, NoInstructionNamesTheRegistersThatAreLeftAlone) {
    const std::string code = cross_tool("objdump", {"-d", small_image().file("loader.debug.elf")});
    // Shows that the listing spells registers in this way. Otherwise the next check would pass on
    // a pattern that cannot match.
    EXPECT_THAT(code, testing::ContainsRegex("[\t,(]t9"));
    EXPECT_THAT(code, testing::Not(testing::ContainsRegex("[\t,(](gp|k0|k1)")));
}

TEST_F(Loading, WritesOnlyWhereItMayWithUnder512BytesOfStack) {
    const Image& image = small_image();
    const uint32_t stack_top = image["stack_top"];
    // The unpacked kernel, the image with its variables, the stack without its top 16 bytes, the
    // workspace and one word at 0xB8020000. The workspace takes 4 * (1846 + (768 << 3)) = 31,960
    // bytes and starts where the stack begins to grow down.
    const std::array<std::pair<uint32_t, uint32_t>, 5> ranges{{
        {0x80060000, 0x80060000 + 20'000},
        {0x81800000, image["vars_end"]},
        {stack_top - 511, stack_top - 16},
        {stack_top, stack_top + 31'960},
        {0xB8020000, 0xB8020004},
    }};
    record = {Event::store};
    const Outcome outcome = boot(image);
    // Without recorded stores the loop below would check nothing.
    ASSERT_GT(outcome.events.size(), 20'000);
    for (const Event& store : outcome.events) {
        ASSERT_TRUE(std::ranges::any_of(ranges, [&](const auto& range) {
            // Both ends of a store must lie in one range, so a word that starts inside but reaches
            // over the edge fails.
            return store.address >= range.first && store.address + store.width <= range.second;
        })) << testing::PrintToString(store);
    }
    // The lower bound shows that the lowest stack pointer really was followed.
    EXPECT_THAT(stack_top - outcome.lowest_sp, testing::AllOf(testing::Gt(256), testing::Lt(512)));
}

TEST_F(Loading, FollowsTheHeader) {
    // Offsets count from the property byte: dictionary size at 1, unpacked size at 5, its high
    // half at 9, data from 13. `lines` is the size divided by 32 and rounded up, so 33 gives 2 and
    // 20,000 gives 625. The high half has no effect on the loader, though the image build refuses
    // it. The rep patch starts at 14 because the decoder ignores the first data byte.
    const struct {
        const char* name;
        uint32_t offset;
        Bytes patch;
        std::string console;
        uint32_t lines;
    } cases[] = {
        {"size 0", 5, {0, 0}, booted, 0},
        {"size 1", 5, {1, 0}, booted, 1},
        {"size 32", 5, {32, 0}, booted, 1},
        {"size 33", 5, {33, 0}, booted, 2},
        {"dictionary size 0", 1, {0, 0, 0, 0}, booted, 625},
        {"high half of the size", 9, {0xFF, 0xFF, 0xFF, 0xFF}, booted, 625},
        {"properties 225", 0, {225}, bad_header, 0},
        {"properties 255", 0, {255}, bad_header, 0},
        {"a byte above the room", 5, {0x01, 0x00, 0x7A, 0x01}, bad_header, 0},
        {"size not given", 5, Bytes(8, 0xFF), bad_header, 0},
        {"the whole room, but too little data", 5, {0x00, 0x00, 0x7A, 0x01}, bad_data, 0},
        {"a rep as the first symbol", 14, {0xFF, 0xFF}, bad_data, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = boot(small_image(), c.offset, c.patch);
        EXPECT_EQ(outcome.console, c.console);
        EXPECT_EQ(outcome.ending, c.console == booted ? Ending::kernel_entered : Ending::halted);
        // A boot that halts must not have touched the cache for the kernel at all.
        EXPECT_EQ(kernel_walk(outcome), walk_over(c.lines));
    }
}

TEST_F(Loading, WalksTheDeclaredSizeBehindAnEarlyEndMarker) {
    const Image image(image::compress(sample_data(10), {3, 0, 2}, image::EndMarker::with));
    // Changes the size from 10 to 0x03E8 = 1000. The marker ends the decoding after 10 bytes, yet
    // the walk covers the declared size: 1000 / 32, rounded up, is 32 lines.
    const Outcome outcome = boot(image, 5, {0xE8, 0x03});
    EXPECT_EQ(outcome.console, booted);
    EXPECT_EQ(kernel_walk(outcome), walk_over(32));
}

TEST_F(Loading, BootsPropertiesThatLiblzmaCannotTry) {
    // lc + lp is 12, 5 and 12, beyond the 4 that liblzma supports. The build accepts such a
    // payload and says in its report that it was not tried.
    for (const auto& [byte, props] :
         std::map<uint8_t, lzma_props>{{44, {8, 4, 0}}, {50, {5, 0, 1}}, {224, {8, 4, 4}}}) {
        auto [stream, expected] = encode(props, random_symbols(500, byte));
        // Makes room for the header, which write_header then fills in.
        stream.insert(stream.begin(), 13, 0);
        image::write_header(stream, {byte, 0, expected.output.size()});
        const Image image(stream);
        EXPECT_THAT(image.report(), testing::HasSubstr("not tried"));
        EXPECT_EQ(boot(image).console, booted);
        EXPECT_EQ(board.read(0x80060000, expected.output.size()), expected.output);
    }
}

TEST_F(Loading, BootsAKernelOfRealSize) {
    Bytes kernel = sample_data(100'000);
    kernel.resize(15'824'517, 0x5A);
    Bytes payload = packed(kernel);
    // Brings the raw image to exactly 5,006,703 bytes, 0x4C656F, so the addresses below can be
    // written out.
    payload.resize(5'006'703 - (small_image()["payload_start"] - 0x81800000), 0xC3);
    const Image image(payload);
    EXPECT_EQ(image["payload_end"], 0x81CC656F);
    EXPECT_EQ(image["vars_start"], 0x81CC6580);
    // The end of the workspace: the stack top 0x81CC85A0 plus 31,960 bytes.
    EXPECT_THAT(image.report(), testing::HasSubstr("RAM up to 0x81CD0278"));

    const Outcome outcome = boot(image);
    EXPECT_EQ(outcome.console, booted);
    EXPECT_EQ(outcome.registers[board::sp], 0x81CC8590);
    // The sixth variable, 20 bytes behind vars_start, points the decoder to its workspace at the
    // stack top.
    EXPECT_EQ(board.read_word(0x81CC6594), 0x81CC85A0);
    // The 17 bytes between payload and variables still hold the board's fill, so nothing wrote
    // into the gap.
    EXPECT_EQ(board.read(0x81CC656F, 17), Bytes(17, board::ram_pattern));
    // The image's 5,006,703 bytes take 156,460 lines and the kernel's 15,824,517 take 494,517,
    // with two operations for each line. The 1 is the sync between the two walks, and the 9 are
    // the remaining recorded events.
    EXPECT_EQ(outcome.events.size(), 9 + 2 * 156'460 + 1 + 2 * 494'517);
    // The kernel's last line starts at 0x80060000 + 32 * 494,516.
    EXPECT_EQ(outcome.events.back(), (Event{Event::cache, 0x80F77680, 0x10}));
    EXPECT_TRUE(board.read(0x80060000, kernel.size()) == kernel);
}

TEST_F(Loading, BootsTheLargestKernelFromTheLargestImage) {
    // It ends as it begins, which makes for a match from nearly as far back as there can be one.
    Bytes kernel = small_kernel();
    kernel.resize(24'772'608 - kernel.size());
    kernel.insert(kernel.end(), small_kernel().begin(), small_kernel().end());
    Bytes payload = packed(kernel);
    // The zeros bring the raw image to the full 24,772,608 bytes, so the copy loaded at 0x80060000
    // ends right where the link address begins.
    payload.resize(24'772'608 - (small_image()["payload_start"] - 0x81800000));
    const Image image(payload);
    EXPECT_EQ(image["vars_start"], image["payload_end"]);

    // Switches recording off, since walks over this much memory would give millions of events.
    record = {};
    EXPECT_EQ(boot(image).console, booted);
    EXPECT_TRUE(board.read(0x80060000, kernel.size()) == kernel);
    // The kernel's last byte lies just below 0x81800000. An intact image shows that the decoder
    // did not run over into the code and data it was working from.
    EXPECT_TRUE(board.read(0x81800000, image.raw().size()) == image.raw());
}

TEST(DemoKernel, PrintsTheArgumentsThatItReceived) {
    const Image image(packed(host::read_file("build/demo.bin")));
    // Goes through the board's own command-line program instead of the Board class, and needs
    // build/demo.bin to have been built before.
    const CommandResult result =
        run({"build/host/board", "--run-kernel", image.file("loader.elf")});
    EXPECT_TRUE(result.succeeded) << result.err;
    // The loader's text comes first and the demo kernel's last, which shows that a0 to a3 came
    // through the loader unchanged.
    EXPECT_THAT(result.out, testing::StartsWith(booted));
    EXPECT_THAT(result.out,
                testing::EndsWith("a0=a0a0a0a0 a1=a1a1a1a1 a2=a2a2a2a2 a3=a3a3a3a3\n\r"));
}

}  // namespace
}  // namespace tests
