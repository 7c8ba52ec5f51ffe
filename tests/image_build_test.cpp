/*
 * Runs `make image` as a user would and checks the products, the messages and what happens to
 * files from earlier builds. The fixture writes inputs into a scratch folder, makes images into an
 * awkwardly named output folder and reads its files back as a map for comparing whole builds. Good
 * runs are judged by the payload taken out of loader.bin, refused ones by their message on stderr
 * and by products that stay as they were.
 */
#include "image/stream.h"
#include "tests/fixtures.h"

namespace tests {
namespace {

namespace fs = std::filesystem;

// `folder` is declared ahead of `out` because the output path is built from it, and members are
// initialised in that order.
class ImageBuild : public testing::Test {
protected:
    std::string file(const std::string& name, ByteView bytes) const {
        host::write_file(folder / name, bytes);
        return folder / name;
    }

    // A sound payload, but for `patch` at `offset` and a change of length.
    std::string payload(const std::string& name, size_t offset, const Bytes& patch,
                        std::optional<size_t> length = {}) const {
        Bytes bytes = sound;
        // Overwrites in place and does not grow the copy, so the patch has to fit inside the sound
        // payload. Offset 0 is the property byte, 1 the dictionary size, 5 the unpacked size, low
        // byte first.
        std::ranges::copy(patch, bytes.data() + offset);
        // A larger length adds zero bytes behind the stream, a smaller one cuts it.
        bytes.resize(length.value_or(bytes.size()));
        return "PAYLOAD=" + file(name, bytes);
    }

    CommandResult make_image(Words arguments) const {
        // OUT goes in front: when a variable is given twice on make's command line the last one
        // counts, so a test can override the folder with an OUT of its own.
        arguments.insert(arguments.begin(), {"image", "OUT=" + out.string()});
        return make(arguments);
    }

    // Needs `out` to exist, so a build must have succeeded before. The map sorts by name, which
    // makes two calls comparable whatever order the folder is listed in.
    std::map<std::string, Bytes> products() const {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::directory_iterator(out)) {
            files[entry.path().filename()] = host::read_file(entry);
        }
        return files;
    }

    Bytes payload_in_image() const {
        const image::LinkedLoader loader(out / "loader.debug.elf");
        const Bytes raw = host::read_file(out / "loader.bin");
        // loader.bin is code, messages and payload in a row, and the payload runs to the end of
        // the file.
        return {raw.begin() + loader.code_size() + loader.messages_size(), raw.end()};
    }

    const host::ScratchFolder folder{"build"};
    // Would break on a missing quote in the Makefile or its shell commands, and $(error x) would
    // stop a make that expanded it. Neither this folder nor `new` exists yet, so the build has to
    // create both.
    const host::Path out = fs::absolute(folder / "o u't;\"$(error x)`false`/new");
    const Bytes sound = packed(small_kernel());
};

TEST_F(ImageBuild, FollowsItsInputsWhateverTheirNamesAndAges) {
    const Bytes other = sample_data(3000, 2);
    const std::string older = file("-a b';\"$(shell false)#%*\\", other);
    // A year older than the products of the case before. A build that compared only file times
    // would keep the image of the other kernel.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24 * 365));
    const struct {
        Words arguments;
        const Bytes& kernel;
        uint8_t properties;
    } cases[] = {
        {{"KERNEL=" + file("kernel", small_kernel())}, small_kernel(), 0x6D},
        {{"KERNEL=" + older}, other, 0x6D},
        {{"KERNEL=" + older, "LC=3", "LP=0", "PB=4"}, other, 183},
    };
    // The cases build on each other in one output folder: first the kernel changes, then only the
    // properties. 183 is (4 * 5 + 0) * 9 + 3.
    for (const auto& c : cases) {
        const CommandResult result = make_image(c.arguments);
        ASSERT_TRUE(result.succeeded) << result.err;
        const Bytes stream = payload_in_image();
        EXPECT_EQ(stream[0], c.properties);
        EXPECT_EQ(image::decompress(stream), c.kernel);
        const lzma_props props = unpack_properties(c.properties);
        // Shorter than the same kernel packed with an end marker, so the image's stream was packed
        // without one.
        EXPECT_LT(stream.size(), image::compress(c.kernel, props, image::EndMarker::with).size());
    }
    // After three builds only loader.bin, loader.elf and loader.debug.elf may be there, with no
    // temporary file left.
    EXPECT_EQ(products().size(), 3);
}

TEST_F(ImageBuild, TakesAnyDictionarySize) {
    for (const uint8_t byte : {0x00, 0xFF}) {
        // Sets the four bytes of the dictionary size to 0 and then to 0xFFFFFFFF. Both must pass
        // and reach the image unchanged.
        const CommandResult result = make_image({payload("stream", 1, Bytes(4, byte))});
        EXPECT_TRUE(result.succeeded) << result.err;
        EXPECT_EQ(payload_in_image(), host::read_file(folder / "stream"));
    }
}

TEST_F(ImageBuild, GivesTheSameBytesInAnotherFolder) {
    // Absolute, because -C below makes another folder the current one. `out` is absolute for the
    // same reason.
    const std::string kernel = "KERNEL=" + fs::absolute(file("kernel", small_kernel())).string();
    ASSERT_TRUE(make_image({kernel}).succeeded);
    const auto here = products();
    // Otherwise the second build could leave the first one's products in place and the comparison
    // would prove nothing.
    fs::remove_all(out);

    const host::Path elsewhere = folder / "another=folder; it's";
    fs::create_directory(elsewhere);
    for (const char* part : {"Makefile", "console", "host", "image", "loader", "lzma", "start"}) {
        // Without further options this copies the files directly in a folder but none of its
        // subfolders, so a source in a deeper folder would be absent from the copy.
        fs::copy(part, elsewhere / part);
    }
    const CommandResult result = make_image({kernel, "-j8", "-C", elsewhere});
    ASSERT_TRUE(result.succeeded) << result.err;
    // Compared inside EXPECT_TRUE so that a difference does not print whole images. The same holds
    // where the refusals are checked.
    EXPECT_TRUE(products() == here);
}

TEST_F(ImageBuild, RefusesInOneLineAndSparesTheEarlierProducts) {
    const std::string kernel = "KERNEL=" + file("kernel", small_kernel());
    ASSERT_TRUE(make_image({kernel}).succeeded);
    const auto earlier = products();
    // The room of 24,772,608 bytes is 0x81800000 - 0x80060000, and code and messages take their
    // share of it. One payload byte more gives the 24,772,609 in the "wide" case.
    const size_t longest_payload = 24'772'608 - (small_image()["payload_start"] - 0x81800000);
    // A folder that stands where a product should be written.
    fs::create_directories(folder / "taken/loader.elf");

    // Messages are regular expressions. Sizes come from the patched header: 0x1F, 0x4E is 0x4E1F =
    // 19,999, one less than the true 20,000, and a 1 at offset 9 adds 2^32, giving 4,294,987,296.
    // /dev/zero has no end, so the length check must stop reading by itself. The line break in
    // "no\nfile" must not split the message in two.
    const struct {
        Words arguments;
        const char* message;
    } cases[] = {
        {{}, "neither KERNEL nor PAYLOAD"},
        {{kernel, payload("sound", 0, {})}, "both KERNEL and PAYLOAD"},
        {{"KERNEL=no\nfile"}, "no.file: cannot be read"},
        {{"PAYLOAD=build"}, "build: cannot be read"},
        {{kernel, "OUT=Makefile/out"}, "OUT=Makefile/out: cannot be written"},
        {{kernel, "OUT="}, "OUT=: cannot be written"},
        {{kernel, "OUT=" + (folder / "taken").string()}, "loader.elf: is a folder"},
        {{"KERNEL=" + file("empty", {})}, "empty: the kernel is empty"},
        {{"KERNEL=" + file("long", Bytes(24'772'609))}, "long: .* longer than the 24,772,608"},
        {{"KERNEL=/dev/zero"}, "zero: .* longer than the 24,772,608"},
        {{"KERNEL=build/demo.elf"}, "demo.elf: .* ELF file.*objcopy -O binary"},
        {{"PAYLOAD=build/demo.elf"}, "demo.elf: an ELF file.*objcopy -O binary"},
        {{kernel, "LC=9"}, "LC=9: not a number from 0 to 8"},
        {{kernel, "LP=-1"}, "LP=-1: not a number from 0 to 4"},
        {{kernel, "PB=5"}, "PB=5: not a number from 0 to 4"},
        {{kernel, "PB=2x"}, "PB=2x: not a number"},
        {{kernel, "LC=3"}, "LC=3 LP=2: .* above 4.*PAYLOAD="},
        {{payload("short", 0, {224}, 17)}, "short: only 17 bytes .* 18"},
        {{payload("properties", 0, {225})}, "properties: .* is 225"},
        {{payload("zero", 5, {0, 0})}, "zero: .* size of 0"},
        {{payload("open", 5, Bytes(8, 0xFF))}, "open: .* does not give the unpacked size"},
        {{payload("big", 5, {0x01, 0x00, 0x7A, 0x01})}, "big: .* 24,772,609, more than"},
        {{payload("high", 9, {1})}, "high: .* 4,294,987,296, more than"},
        {{payload("less", 5, {0x1F, 0x4E})}, "less: liblzma does not decode .* 19,999"},
        {{payload("more", 5, {0x21, 0x4E})}, "more: liblzma does not decode .* 20,001"},
        {{payload("cut", 0, {}, sound.size() - 1)}, "cut: liblzma does not decode"},
        {{payload("wide", 0, {}, longest_payload + 1)}, "wide: .* 24,772,609 bytes.* overlaps"},
        {{payload("wider", 0, {}, 30'000'000)}, "wider: .* overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CommandResult result = make_image(c.arguments);
        EXPECT_FALSE(result.succeeded);
        EXPECT_THAT(result.err, testing::ContainsRegex(c.message));
        // make() has already removed make's own closing line, so this counts the build's message
        // alone.
        EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
        EXPECT_TRUE(products() == earlier);
    }
}

}  // namespace
}  // namespace tests
