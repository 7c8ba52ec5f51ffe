/*
 * Puts lzma_decode through the same jobs twice, compiled into the test program on the host and as
 * MIPS code on the emulated board, and holds the runs to one expected result, output and set of
 * counters. A test packs properties, stream and output size into a Job; the symbol encoder mostly
 * supplies the stream along with the output and counters to expect. decode_on_host and
 * decode_on_board each turn a Job into a Decoded, which compare sets against the expectation.
 * Output and workspace are filled with a pattern before a run, so bytes that were not written can
 * be told apart. Host runs share the global workspace, so two of them must not overlap.
 */
#include <sanitizer/asan_interface.h>

#include <random>

#include "image/stream.h"
#include "lzma/decode.h"
#include "tests/fixtures.h"
#include "tests/symbol_encoder.h"

// The host's workspace. What a run may not touch of it is poisoned.
alignas(8) prob probs[1846 + 768 * 4096];

namespace tests {
namespace {

// The same values that packed() uses. Their property byte is (2 * 5 + 2) * 9 + 1 = 109.
constexpr lzma_props usual{.lc = 1, .lp = 2, .pb = 2};
// Four of these make the 0xEEEEEEEE that fills the host's counters. The board's workspace is
// filled with the same byte, so counters that a run leaves unset still compare equal between the
// two.
constexpr uint8_t untouched = 0xEE;

struct Job {
    lzma_props props;
    Bytes data;
    uint32_t unpacked_size;

    // With the size not given, the tests end the output with an early end marker.
    size_t room() const { return unpacked_size == 0xFFFFFFFF ? 100 : unpacked_size; }
    // Counts counters, not bytes. lc 1 and lp 2 need 1846 + (768 << 3) = 7990; the largest
    // properties, 8 and 4, need the whole of probs.
    size_t workspace() const { return 1846 + (768 << (props.lc + props.lp)); }
};

struct Decoded {
    lzma_result result;
    Progress memory;
};

// Input, output and workspace are each bounded exactly, so AddressSanitizer sees any step outside.
Decoded decode_on_host(const Job& job) {
    // A fresh copy is allocated at its exact size, while job.data may have spare capacity behind
    // its end after a resize, where a read too far could go unseen.
    const Bytes input(job.data.begin(), job.data.end());
    Bytes output(job.room(), untouched);
    std::fill_n(probs, job.workspace(), 0xEEEEEEEE);
    lzma_decoder_state state{job.props, nullptr};

    // AddressSanitizer keeps track of memory in units of 8 bytes. The number of counters is even
    // and each takes 4 bytes, so with the alignment of probs the poison starts exactly at the
    // first counter that is off limits.
    const size_t spare = sizeof probs - job.workspace() * sizeof(prob);
    ASAN_POISON_MEMORY_REGION(probs + job.workspace(), spare);
    const lzma_result result =
        lzma_decode(input.data(), input.size(), state, output.data(), job.unpacked_size);
    // Has to be undone before the next run, whose properties may call for a larger workspace that
    // fill_n then writes.
    ASAN_UNPOISON_MEMORY_REGION(probs + job.workspace(), spare);

    // The state went in with a null pointer: the decoder itself has to fill in where its workspace
    // is.
    EXPECT_EQ(state.probs, probs);
    return {result, {output, {probs, probs + job.workspace()}}};
}

class Decoder : public Routines {
protected:
    Decoded decode_on_board(const Job& job) {
        constexpr uint32_t state = 0x80020000;
        // Three bytes past a word boundary, so the decoder cannot count on an aligned output.
        constexpr uint32_t output = 0x80060003;
        const uint32_t workspace = small_image()["stack_top"];
        const uint32_t behind_workspace = workspace + 4 * job.workspace();
        // The state as the board sees it: four words for lc, lp, pb and the workspace pointer. The
        // pointer starts as 0 and is read back from offset 12.
        board.place(state, big_endian({uint32_t(job.props.lc), uint32_t(job.props.lp),
                                       uint32_t(job.props.pb), 0}));
        // One byte more than the decoder may fill, and below one word more than the workspace. No
        // sanitizer watches the board, so these guards have to show a write just past either end.
        board.place(output, Bytes(job.room() + 1, untouched));
        board.place(workspace, Bytes(4 * job.workspace() + 4, untouched));

        const Outcome outcome =
            call("lzma_decode", {std::string(job.data.begin(), job.data.end()),
                                 int64_t(job.data.size()), state, output, job.unpacked_size});
        EXPECT_EQ(outcome.ending, returned);
        EXPECT_EQ(board.read_word(state + 12), workspace);
        EXPECT_EQ(board.read(output + job.room(), 1), Bytes{untouched});
        EXPECT_EQ(board.read_word(behind_workspace), 0xEEEEEEEE);

        Decoded decoded{static_cast<lzma_result>(outcome.registers[board::v0]),
                        {board.read(output, job.room()), {}}};
        // Read word by word, so that the board's big-endian counters become host numbers and
        // compare directly with the encoder's.
        for (uint32_t address = workspace; address < behind_workspace; address += 4) {
            decoded.memory.probs.push_back(board.read_word(address));
        }
        return decoded;
    }

    // The counters are compared only where `expected` has them.
    static void compare(const Decoded& decoded, lzma_result result, Progress expected) {
        // Pads the expected output with the fill pattern. If 5 of 8 bytes are expected, the last 3
        // must still be 0xEE, so a decoder that writes on after an error or a marker is caught.
        expected.output.resize(decoded.memory.output.size(), untouched);
        EXPECT_EQ(decoded.result, result);
        EXPECT_EQ(decoded.memory.output, expected.output);
        EXPECT_TRUE(expected.probs.empty() || decoded.memory.probs == expected.probs);
    }

    void expect_on_both(const Job& job, lzma_result result, const Progress& expected) {
        compare(decode_on_host(job), result, expected);
        SCOPED_TRACE("on the board");
        compare(decode_on_board(job), result, expected);
    }
};

// Drops the property byte, the 4-byte dictionary size and the 8-byte unpacked size. lzma_decode
// gets the properties and the size as arguments instead.
Bytes without_header(const Bytes& stream) {
    return {stream.begin() + 13, stream.end()};
}

TEST_F(Decoder, DecodesWhatLiblzmaEncodes) {
    const Bytes data = sample_data(300'000);
    // liblzma encodes only where lc + lp is at most 4, so no entry goes beyond that sum.
    for (const lzma_props props : {usual, {3, 0, 2}, {0, 0, 0}, {4, 0, 4}, {0, 4, 1}, {2, 2, 3}}) {
        for (const auto marker : {image::EndMarker::without, image::EndMarker::with}) {
            SCOPED_TRACE(int{pack_properties(props)});
            // With a marker the size is 50 too large, so only the marker can end the output in
            // time. The 50 bytes behind it must stay untouched.
            const uint32_t size = data.size() + (marker == image::EndMarker::with ? 50 : 0);
            expect_on_both({props, without_header(image::compress(data, props, marker)), size},
                           lzma_ok, {data, {}});
        }
    }
}

TEST_F(Decoder, TakesAll225Properties) {
    for (int32_t byte = 0; byte < 225; ++byte) {
        SCOPED_TRACE(byte);
        // Takes the byte (pb * 5 + lp) * 9 + lc apart. 224 gives lc 224 % 9 = 8, lp 24 % 5 = 4 and
        // pb 224 / 45 = 4.
        const lzma_props props{.lc = byte % 9, .lp = byte / 9 % 5, .pb = byte / 45};
        const auto [data, expected] = encode(props, random_symbols(1500, byte));
        const Job job{props, data, uint32_t(expected.output.size())};
        if (byte % 8 == 0) {  // Takes in every value of each property, and both extremes.
            expect_on_both(job, lzma_ok, expected);
        } else {
            compare(decode_on_host(job), lzma_ok, expected);
        }

        if (props.lc + props.lp <= 4) {  // liblzma vouches for the test's encoder.
            Bytes stream(13 + data.size());
            image::write_header(stream, {uint8_t(byte), 0, job.unpacked_size});
            std::ranges::copy(data, stream.begin() + 13);
            EXPECT_EQ(image::decompress(stream), expected.output);
        }
    }
}

// The literals of `text`, and then `rest`.
Symbols after(std::string_view text, const Symbols& rest) {
    Symbols symbols;
    for (const uint8_t byte : text) {
        symbols.push_back({Symbol::literal, byte});
    }
    symbols.insert(symbols.end(), rest.begin(), rest.end());
    return symbols;
}

// Distances count from 0, which means the byte just written. After "abcde", distance 4 is the
// first byte and distance 5 lies before the output.
TEST_F(Decoder, KnowsTheEdgesOfDistanceSizeAndEndMarker) {
    using enum Symbol::Kind;
    // Put behind a symbol that should end the decoding: a decoder that went on would have more to
    // write, and the output would differ.
    constexpr Symbol z{literal, 'z'};
    const struct {
        const char* name;
        Symbols symbols;
        uint32_t size;
        lzma_result result;
        std::string_view output;
    } cases[] = {
        {"nothing to do", {}, 0, lzma_ok, ""},
        {"back to byte 0", after("abcde", {{match, 4, 2}}), 7, lzma_ok, "abcdeab"},
        {"one too far", after("abcde", {{match, 5, 2}, z}), 8, lzma_data_error, "abcde"},
        {"overlap", after("abc", {{match, 2, 10}}), 13, lzma_ok, "abcabcabcabca"},
        {"match cut by the size", after("ab", {{match, 1, 273}}), 3, lzma_ok, "aba"},
        {"short rep first", {{short_rep}, z}, 9, lzma_data_error, ""},
        {"short rep second", after("a", {{short_rep}}), 2, lzma_ok, "aa"},
        {"rep first", {{rep, 0, 2}, z}, 9, lzma_data_error, ""},
        {"the reps begin as 1", after("a", {{rep, 3, 2}, z, {rep, 2, 3}}), 7, lzma_ok, "aaazzzz"},
        {"marker first", {end_marker, z}, 9, lzma_ok, ""},
        {"longest marker", after("ab", {{match, 0xFFFFFFFF, 273}, z}), 9, lzma_ok, "ab"},
        {"size not given", after("ab", {end_marker}), 0xFFFFFFFF, lzma_ok, "ab"},
        {"nearly a marker", after("ab", {{match, 0xFFFFFFFE, 2}}), 9, lzma_data_error, "ab"},
        {"negative if signed", after("ab", {{match, 0x80000000, 2}}), 9, lzma_data_error, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [data, expected] = encode(usual, c.symbols);
        // The output comes from the table, because the size can cut a match short: the match of
        // 273 adds a single byte to "ab" when the size is 3. The counters are still the encoder's.
        expect_on_both({usual, data, c.size}, c.result, {bytes_of(c.output), expected.probs});
    }
}

TEST_F(Decoder, NeverHoldsTheCodeAgainstTheRange) {
    // The four bytes behind the first make the code 0xFFFFFFFF, equal to the starting range, where
    // an encoder would keep it below. With a size of 0 there is nothing to decode, and the result
    // must be success.
    expect_on_both({usual, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0}, lzma_ok, {});
}

TEST_F(Decoder, IgnoresTheFirstByteAndAllBehindTheSize) {
    const Symbols symbols = random_symbols(100, 1);
    const Progress expected = encode(usual, symbols).progress;
    Symbols longer = symbols;
    // Reaches far before the output, so reading even one symbol beyond the size would turn the
    // result into a data error. The counters, too, must be those of the shorter list.
    longer.push_back({Symbol::match, 0x7FFFFFFF, 2});
    Bytes data = encode(usual, longer).data;
    data[0] = 0xFF;
    expect_on_both({usual, data, uint32_t(expected.output.size())}, lzma_ok, expected);
}

// Covers too few start bytes, a cut at every kind of decision, and the final check both ways: some
// of these streams use their last byte, and others only need it to be there.
TEST_F(Decoder, StopsDeadAtTheFirstMissingByte) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
        Symbols symbols = random_symbols(3 * seed, seed);
        const bool marked = seed % 2;
        if (marked) {
            symbols.push_back(end_marker);
        }
        const auto [whole, expected] = encode(usual, symbols);
        // One byte more than the symbols give, so that a marked stream has to be read up to its
        // marker and cannot end by size.
        const uint32_t size = expected.output.size() + (marked ? 1 : 0);
        expect_on_both({usual, whole, size}, lzma_ok, expected);

        for (size_t window = 0; window < whole.size(); ++window) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", window " << window);
            const Job job{usual, {whole.data(), whole.data() + window}, size};
            // The encoder's third argument is the number of bytes the decoder gets; what comes
            // back is the output and counters that it may have reached by then.
            const Progress so_far = encode(usual, symbols, window).progress;
            // The board gets each cut of the longest stream, and of the others the one that lacks
            // just the last byte.
            if (seed == 39 || window + 1 == whole.size()) {
                expect_on_both(job, lzma_data_error, so_far);
            } else {
                compare(decode_on_host(job), lzma_data_error, so_far);
            }
        }
    }
}

TEST_F(Decoder, StaysInBoundsOnDamagedStreams) {
    std::mt19937 random(2026);
    std::map<lzma_result, int> results;
    for (uint32_t round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        // Bytes below 27 mean pb 0 and lp up to 2, which keeps most workspaces small. Each
        // twentieth round draws from all 225.
        const lzma_props props = unpack_properties(random() % (round % 20 == 0 ? 225 : 27));
        const auto [data, expected] = encode(props, random_symbols(1 + random() % 300, round));
        // From 0 to about one and a half times the true size, so streams end both before and after
        // the size is reached.
        Job job{props, data, uint32_t(random() % (expected.output.size() * 3 / 2 + 1))};
        for (uint32_t hits = random() % 4; hits > 0; --hits) {
            const size_t place = random() % data.size();
            job.data[place] = random();
        }
        if (random() % 3 == 0) {
            job.data.resize(random() % data.size());
        }

        const Decoded decoded = decode_on_host(job);
        ++results[decoded.result];
        // The host's outcome is the expectation here, unset counters included. These rounds are
        // odd, so none of them is a twentieth round with its large workspaces.
        if (round % 30 == 1) {
            compare(decode_on_board(job), decoded.result, decoded.memory);
        }
    }
    // Damage that led to only one of the results would leave the other path untried.
    EXPECT_GT(results[lzma_ok], 300);
    EXPECT_GT(results[lzma_data_error], 300);
}

TEST(DecoderCode, CallsNothingAndNeverDivides) {
    const std::string code = cross_tool(
        "objdump", {"--disassemble=lzma_decode", small_image().file("loader.debug.elf")});
    // Shows that the listing does hold the routine's code; an empty one would satisfy the next
    // check.
    EXPECT_THAT(code, testing::HasSubstr("\tmul"));
    EXPECT_THAT(code, testing::Not(testing::ContainsRegex("\t(jal|bal|div)")));
}

}  // namespace
}  // namespace tests
