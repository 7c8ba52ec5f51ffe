/*
 * Turns the user's input into one LZMA-alone stream, either by compressing a plain kernel or by
 * accepting a ready stream. Both ways read their file under the same limit and refuse an ELF file.
 * A ready stream is tested for its length, then its header, and last by a trial decoding where
 * liblzma can do one. The first test that fails ends the work with an exception.
 */
#include "image/inputs.h"

#include <charconv>

#include "host/command.h"
#include "host/elf.h"
#include "image/memory_map.h"
#include "image/stream.h"

namespace image {
namespace {

using host::fail;
using host::grouped;

constexpr const char* use_kernel = "; pass the uncompressed kernel as KERNEL= instead";

// `values` is a count, so 5 would admit 0 to 4. Parsing into an unsigned number refuses a minus
// sign, and the test of `end` refuses trailing characters, as in "3x".
int32_t parse_setting(std::string_view name, std::string_view text, uint32_t values) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc() || end != text.end() || value >= values) {
        fail(name, "=", text, ": not a number from 0 to ", values - 1,
             "; give one in that range, or leave ", name, " out");
    }
    return static_cast<int32_t>(value);
}

// Reading stops soon after KERNEL_ROOM bytes, so the result may be too long or incomplete; the
// callers must still compare its size with the limit.
host::Bytes read_input(std::string_view variable, const std::string& name) {
    host::Bytes bytes;
    try {
        bytes = host::read_file(name, KERNEL_ROOM);
    } catch (const std::system_error& error) {
        fail(name, ": cannot be read (", error.code().message(), "); name a readable file as ",
             variable, "=");
    }
    // An ELF file would pass as a kernel, and its first bytes would pass as a stream's header.
    if (host::ElfFile::has_magic(bytes)) {
        fail(name, ": an ELF file, which the loader cannot start; make a memory image of it with ",
             "the cross toolchain's 'objcopy -O binary', and pass that as KERNEL=");
    }
    return bytes;
}

// The room is 0x81800000 - 0x80060000 = 0x17A0000, or 24,772,608 bytes.
std::string room() {
    return "the " + grouped(KERNEL_ROOM) + " bytes between " + host::hex(LOAD_ADDRESS) +
           " and the loader at " + host::hex(LINK_ADDRESS);
}

// The settings are tested before the file is read. LC=3 with LP=2 makes 5 and is refused, as the
// limit is 4; PB does not count.
host::Bytes compress_kernel(const std::string& name, const lzma_props& props) {
    if (!liblzma_handles(props)) {
        fail("LC=", props.lc, " LP=", props.lp, ": liblzma cannot encode lc + lp above ",
             liblzma_max_literal_bits, "; lower them, or pass a ready stream as PAYLOAD= instead");
    }
    const host::Bytes kernel = read_input("KERNEL", name);
    if (kernel.empty()) {
        fail(name, ": the kernel is empty; pass a memory image of 1 to ", grouped(KERNEL_ROOM),
             " bytes");
    }
    if (kernel.size() > KERNEL_ROOM) {
        fail(name, ": the kernel is longer than ", room(), "; build a smaller kernel");
    }
    return compress(kernel, props);
}

void check_header(const std::string& name, const StreamHeader& header) {
    if (header.properties >= properties_limit) {
        fail(name, ": the properties byte is ", int{header.properties},
             ", but that of an LZMA-alone stream is below ", properties_limit, use_kernel);
    }
    // This marker is the largest 64-bit number, so it must be caught before the comparison with
    // KERNEL_ROOM, which would report it as a real size.
    if (header.unpacked_size == size_not_given) {
        fail(name, ": the header does not give the unpacked size", use_kernel);
    }
    if (header.unpacked_size == 0) {
        fail(name, ": the header gives an unpacked size of 0, but a kernel has at least 1 byte",
             use_kernel);
    }
    if (header.unpacked_size > KERNEL_ROOM) {
        fail(name, ": the header gives an unpacked size of ", grouped(header.unpacked_size),
             ", more than ", room(),
             "; use a smaller kernel or, if this is no LZMA-alone stream, pass the uncompressed "
             "kernel as KERNEL=");
    }
}

host::Bytes check_payload(const std::string& name) {
    host::Bytes payload = read_input("PAYLOAD", name);
    // read_header does not check the length itself, so this has to come first.
    if (payload.size() < header_length + rc_start_bytes) {
        fail(name, ": only ", payload.size(), " bytes long, but an LZMA-alone stream has at least ",
             header_length + rc_start_bytes, use_kernel);
    }
    const StreamHeader header = read_header(payload);
    check_header(name, header);
    // Data that does not compress makes a stream longer than what it unpacks to, so a good size in
    // the header does not bound the payload.
    if (payload.size() > KERNEL_ROOM) {
        fail(name, ": the payload alone is longer than ", room(),
             ", so the image would overlap its own copy; pass a shorter payload");
    }
    // A stream beyond liblzma's limit passes without a trial, which report() later tells the user.
    // decompress() relies on check_header() having bounded the unpacked size.
    if (liblzma_handles(unpack_properties(header.properties)) && !decompress(payload)) {
        fail(name, ": liblzma does not decode the stream to the ", grouped(header.unpacked_size),
             " bytes that its header gives, so it is damaged or cut short", use_kernel);
    }
    return payload;
}

}  // namespace

host::Bytes make_payload(const Inputs& inputs) {
    // The two tests are equal when both files are given or neither is.
    if (inputs.kernel.empty() == inputs.payload.empty()) {
        fail(inputs.kernel.empty() ? "neither KERNEL nor PAYLOAD is given"
                                   : "both KERNEL and PAYLOAD are given",
             "; give exactly one: KERNEL=file for a plain kernel, or PAYLOAD=file for a ready "
             "LZMA-alone stream");
    }
    // These are parsed for a ready stream too, so a bad LC is refused even though that stream's
    // own header decides.
    const lzma_props props{.lc = parse_setting("LC", inputs.lc, lc_values),
                           .lp = parse_setting("LP", inputs.lp, lp_values),
                           .pb = parse_setting("PB", inputs.pb, pb_values)};
    return inputs.kernel.empty() ? check_payload(inputs.payload)
                                 : compress_kernel(inputs.kernel, props);
}

}  // namespace image
