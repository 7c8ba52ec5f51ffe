/*
 * Checks the built files byte by byte. loader.elf is compared with an ELF file put together here
 * by hand from the raw image, and readelf then has to read the same facts out of it. loader.bin
 * and loader.debug.elf are checked for their layout: routines first, then the messages in padded
 * slots, then the payload. The images come from real builds through the shared Image class.
 */
#include "tests/fixtures.h"

namespace tests {
namespace {

using namespace std::string_literals;

Bytes expected_file(const Bytes& raw) {
    const uint32_t n = raw.size();
    // The symbol table starts at the next multiple of 4 behind the raw image: for n = 5, (0x1000 +
    // 5 + 3) / 4 * 4 = 0x1008.
    const uint32_t s = (0x1000 + n + 3) / 4 * 4;
    Bytes file;
    const auto append = [&](const Bytes& bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    };

    // The section headers begin at s + 212: 96 bytes of symbols, 81 of symbol names and 33 of
    // section names make 210, and two zero bytes align them to 4. The last words declare one
    // program header of 32 bytes and five section headers of 40, with the section names in section
    // 4.
    append(big_endian({0x7F454C46, 0x01020100, 0, 0, 0x00020008, 1, 0x80060000, 52, s + 212, 0,
                       0x00340020, 0x00010028, 0x00050004}));
    // One segment that is readable and executable. Its size in the file equals its size in memory,
    // so nothing has to be cleared when it is loaded.
    append(big_endian({1, 0x1000, 0x80060000, 0x80060000, n, n, 5, 0x1000}));
    file.resize(0x1000);
    append(raw);
    file.resize(s);
    // Six symbols of 16 bytes follow. The first word of each is its offset in the name table
    // below: 1 for startup, then 9, 33 and 58.
    append(big_endian({0, 0, 0, 0}));
    append(big_endian({0, 0x80060000, 0, 0x03000001}));
    append(big_endian({1, 0x80060000, 0, 0x10000001}));
    // The size symbol is absolute: its value is the length n itself and not an address.
    append(big_endian({9, n, 0, 0x1000FFF1}));
    append(big_endian({33, 0x80060000, 0, 0x10000001}));
    append(big_endian({58, 0x80060000 + n, 0, 0x10000001}));
    // The s suffix keeps the NULs inside; as a plain C string the table would end at its first
    // byte.
    append(bytes_of(
        "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0"s));
    append(bytes_of("\0.symtab\0.strtab\0.shstrtab\0.text\0\0\0"s));
    // The empty section header that an ELF table begins with.
    append(Bytes(40));
    append(big_endian({27, 1, 6, 0x80060000, 0x1000, n, 0, 0, 1, 0}));
    // Link 3 points to the symbol names, and 2 is the index of the first global symbol: the two
    // local ones have to come before it.
    append(big_endian({1, 2, 0, 0, s, 96, 3, 2, 4, 16}));
    append(big_endian({9, 3, 0, 0, s + 96, 81, 0, 0, 1, 0}));
    append(big_endian({17, 3, 0, 0, s + 177, 33, 0, 0, 1, 0}));
    return file;
}

TEST(ImageFile, IsExactForEachLengthModulo4) {
    Bytes payload = packed(small_kernel());
    for (int i = 0; i < 4; ++i) {
        // Adds one byte per round, so four lengths in a row go through each case of the padding.
        // The extra bytes lie behind the stream's end and must still be carried along.
        payload.push_back(0xC3);
        const Image image(payload);
        const Bytes& raw = image.raw();
        EXPECT_EQ(Bytes(raw.begin() + (image["payload_start"] - 0x81800000), raw.end()), payload);
        EXPECT_EQ(host::read_file(image.file("loader.elf")), expected_file(raw));

        // The second opinion of a tool that knows the format. cross_tool also fails if readelf
        // prints a warning.
        const std::string seen = cross_tool("readelf", {"-aW", image.file("loader.elf")});
        const std::string n = (std::ostringstream() << std::hex << raw.size()).str();
        const std::string end = (std::ostringstream() << std::hex << 0x80060000 + raw.size()).str();
        for (const std::string& line : {
                 "Entry point address: +0x80060000"s,
                 (("LOAD +0x001000 0x80060000 0x80060000 0x0*" + n) += " 0x0*" + n) + " R E 0x1000",
                 ".text +PROGBITS +80060000 001000 0*" + n + " 00 +AX",
                 n + " +0 NOTYPE +GLOBAL DEFAULT +ABS _binary_loader_bin_size",
                 end + " +0 NOTYPE +GLOBAL DEFAULT +1 _binary_loader_bin_end",
             }) {
            EXPECT_THAT(seen, testing::ContainsRegex(line));
        }
    }
}

TEST(RawImage, HoldsTheElevenMessagesBetweenCodeAndPayload) {
    const Image& image = small_image();
    const std::string region(image.raw().begin() + (image["messages_start"] - 0x81800000),
                             image.raw().begin() + (image["payload_start"] - 0x81800000));
    std::vector<std::string> messages;
    std::string slots;
    while (slots.size() < region.size()) {
        // Reads up to the next NUL; behind the last message, the string's own terminator bounds
        // the read.
        messages.emplace_back(&region[slots.size()]);
        // A message gets 1 to 4 NULs to fill its slot: "done!\n" with 6 characters gets 2, and the
        // empty message gets 4. So a slot is at least 4 bytes long, and the loop comes to an end.
        slots += messages.back() + std::string(4 - messages.back().size() % 4, '\0');
    }
    // Rebuilding the region from the messages shows that there is nothing else in it, not even a
    // stray byte in the padding.
    EXPECT_EQ(slots, region);
    // Only the empty message has a fixed place; the others may come in whatever order the linker
    // gives them.
    EXPECT_EQ(messages.at(0), "");
    EXPECT_THAT(messages, testing::UnorderedElementsAreArray<std::string>({
                              "",
                              "fatal error in lp_Print!",
                              "\n\nLorvane kernel loader for AR7XXX/AR9XXX\n",
                              "This image carries an LZMA-compressed kernel.\n",
                              "Incorrect LZMA stream properties!\n",
                              "\nSystem halted!\n",
                              "Decompressing kernel... ",
                              "done!\n",
                              "failed, ",
                              "data error!\n",
                              "Starting kernel at %08x...\n\n",
                          }));
}

TEST(RawImage, OpensWithNothingButRoutines) {
    std::istringstream symbols(
        cross_tool("nm", {"--print-size", "--size-sort", small_image().file("loader.debug.elf")}));
    uint32_t routines = 0;
    // Reads four columns a line and adds up the sizes of the code symbols, local ones (t) as well
    // as global ones (T).
    for (std::string address, size, type, name; symbols >> address >> size >> type >> name;) {
        routines += type == "T" || type == "t" ? std::stoul(size, nullptr, 16) : 0;
    }
    // The sizes fill the space up to the messages exactly, so there is no constant, table or gap
    // between the routines.
    EXPECT_EQ(small_image()["messages_start"], 0x81800000 + routines);
    // A ceiling for the code: growth beyond it has to be a decision.
    EXPECT_LE(routines, 5360);
}

}  // namespace
}  // namespace tests
