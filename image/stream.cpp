/*
 * Converts between plain data and LZMA-alone streams in memory; liblzma does the coding, while the
 * header is read and written here. Compressing puts a header with the exact size in front of raw
 * LZMA output. Decompressing works on a copy with a new dictionary size and insists on the
 * unpacked size that the header gives. Both directions run through one wrapper that owns liblzma's
 * state.
 */
#include "image/stream.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <bit>

#include "host/command.h"

namespace image {
namespace {

// The header states the limit as a plain number; this stops the build if liblzma's differs.
static_assert(liblzma_max_literal_bits == LZMA_LCLP_MAX);

// The bytes 01 02 00 00 give 0x0201. Each byte is widened before the shift, or the upper half of a
// 64-bit number would be lost.
template <typename Number>
Number get_little_endian(host::ByteView bytes, size_t offset) {
    Number number = 0;
    for (size_t i = 0; i < sizeof number; ++i) {
        number |= Number{bytes[offset + i]} << 8 * i;
    }
    return number;
}

template <typename Number>
void put_little_endian(std::span<uint8_t> bytes, size_t offset, Number number) {
    for (size_t i = 0; i < sizeof number; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(number >> 8 * i);
    }
}

// On the board a match may reach back over the whole output at no cost.
uint32_t dictionary_size_for(uint64_t data_size) {
    // 5,000 bytes give 8,192, and less than the minimum gives 4,096. `data_size` may be at most 2
    // GiB, as the next power of two does not fit in 32 bits.
    return std::bit_ceil(std::max<uint64_t>(data_size, LZMA_DICT_SIZE_MIN));
}

// Good for one stream only, since code() tells liblzma to finish. A copy would free the same state
// twice.
class Coder {
public:
    template <typename Setting>
    Coder(lzma_ret (*start)(lzma_stream*, Setting), Setting setting) {
        if (const lzma_ret result = start(&stream_, setting); result != LZMA_OK) {
            host::fail("liblzma could not be started (its error ", result, ")");
        }
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;
    ~Coder() { lzma_end(&stream_); }

    // Appends to `output`, and tells whether the stream came to its proper end.
    bool code(host::ByteView input, host::Bytes& output) {
        stream_.next_in = input.data();
        stream_.avail_in = input.size();
        lzma_ret result = LZMA_OK;
        while (result == LZMA_OK) {
            std::array<uint8_t, 1 << 16> chunk;
            stream_.next_out = chunk.data();
            stream_.avail_out = chunk.size();
            // All input is present from the start, so each call may ask to finish. A stream that
            // is cut short ends the loop with an error once liblzma makes no more progress.
            result = lzma_code(&stream_, LZMA_FINISH);
            output.insert(output.end(), chunk.data(), stream_.next_out);
        }
        // Thrown, so that a lack of memory is not taken for a damaged stream.
        if (result == LZMA_MEM_ERROR) {
            throw std::bad_alloc();
        }
        return result == LZMA_STREAM_END;
    }

private:
    lzma_stream stream_{};
};

}  // namespace

StreamHeader read_header(host::ByteView stream) {
    return {.properties = stream[header_properties_offset],
            .dictionary_size = get_little_endian<uint32_t>(stream, header_dictionary_offset),
            .unpacked_size = get_little_endian<uint64_t>(stream, header_size_offset)};
}

void write_header(std::span<uint8_t> stream, const StreamHeader& header) {
    stream[header_properties_offset] = header.properties;
    put_little_endian(stream, header_dictionary_offset, header.dictionary_size);
    put_little_endian(stream, header_size_offset, header.unpacked_size);
}

// liblzma's LZMA-alone encoder always leaves the size out, so this takes the raw one.
host::Bytes compress(host::ByteView data, const lzma_props& props, EndMarker end_marker) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    options.dict_size = dictionary_size_for(data.size());
    options.lc = props.lc;
    options.lp = props.lp;
    options.pb = props.pb;
    // The extended filter makes the end marker optional.
    options.ext_flags = end_marker == EndMarker::with ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    const std::array<lzma_filter, 2> filters{
        {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};

    // Coder appends, so the header's space must exist before the coding starts.
    host::Bytes stream(header_length);
    write_header(stream, {pack_properties(props), options.dict_size, data.size()});
    if (!Coder(lzma_raw_encoder, filters.data()).code(data, stream)) {
        host::fail("liblzma could not compress the data");
    }
    return stream;
}

std::optional<host::Bytes> decompress(host::ByteView stream) {
    StreamHeader header = read_header(stream);
    // The given dictionary may be too small for the matches or needlessly large; this one spans
    // the whole output.
    header.dictionary_size = dictionary_size_for(header.unpacked_size);
    host::Bytes trial(stream.begin(), stream.end());
    write_header(trial, header);

    host::Bytes data;
    const bool ended = Coder(lzma_alone_decoder, UINT64_MAX).code(trial, data);
    if (!ended || data.size() != header.unpacked_size) {
        return std::nullopt;
    }
    return data;
}

}  // namespace image
