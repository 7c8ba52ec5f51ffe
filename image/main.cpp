// The program behind `make image`: turns a kernel or a ready stream into the three products.

#include <iostream>
#include <map>

#include "host/command.h"
#include "host/process.h"
#include "image/inputs.h"
#include "image/linked_loader.h"
#include "image/memory_map.h"
#include "image/stream.h"
#include "image/wrap.h"
#include "lzma/probs.h"

namespace image {
namespace {

using host::fail;
using host::grouped;
using host::hex;

// Positions in the argument list, in the order of the usage text. link_command stays last, since
// all words from there on form the link command.
enum Argument { kernel, payload_file, lc, lp, pb, out, work_folder, link_command };

// The payload's length decides the addresses behind the image, so each payload gets its own link.
host::Path link(host::Arguments command, host::ByteView payload, const host::ScratchFolder& work) {
    // Both files live in `work`, so the caller must keep that folder until it has read the
    // program.
    const host::Path stream = work / "payload.lzma";
    host::Path program = work / "loader.debug.elf";
    host::write_file(stream, payload);

    std::vector<std::string> words(command.begin(), command.end());
    // No shell strips the quotes, so they reach the tool and make PAYLOAD_FILE a string literal.
    words.insert(words.end(), {"-DPAYLOAD_FILE=\"" + stream.string() + '"', "-o", program});
    if (!host::run_program(words)) {
        fail(words.front(), ": the loader could not be linked");
    }
    return program;
}

// The loader's size is known only after the link, so this cannot be part of the checks on the
// input. A self-copy size of exactly KERNEL_ROOM still fits, and one byte more is refused.
void check_self_copy(const std::string& input, const LinkedLoader& loader) {
    if (LOAD_ADDRESS + loader.self_copy_size() > LINK_ADDRESS) {
        fail(input, ": the image would take ", grouped(loader.raw_image().size()),
             " bytes, but above ", grouped(KERNEL_ROOM), " it overlaps its own copy at ",
             hex(LINK_ADDRESS), "; use a smaller kernel, or a shorter payload");
    }
}

// Everything is written in full before anything is replaced, so a failure spares what was there.
void publish(const host::Path& folder, const std::map<std::string, host::Bytes>& products) {
    // Errors of std::filesystem are system errors too, so they end up in the handler below. The
    // exception from fail() is not one and passes through with its own message.
    try {
        std::filesystem::create_directories(folder);
        // Staging inside the target folder keeps both names on one file system, which rename
        // needs.
        const host::ScratchFolder staging(folder);
        for (const auto& [name, bytes] : products) {
            // A file cannot be renamed over a folder; finding that out here comes before the first
            // product is replaced.
            if (std::filesystem::is_directory(folder / name)) {
                fail((folder / name).string(), ": is a folder; remove it, or name another OUT=");
            }
            host::write_file(staging / name, bytes);
        }
        for (const auto& [name, bytes] : products) {
            std::filesystem::rename(staging / name, folder / name);
        }
    } catch (const std::system_error& error) {
        fail("OUT=", folder.string(), ": cannot be written (", error.code().message(),
             "); name a writable folder");
    }
}

void report(const Inputs& inputs, host::ByteView payload, const LinkedLoader& loader,
            const host::Path& image_file) {
    // The settings come from the payload, because those in `inputs` do not describe a ready
    // stream.
    const StreamHeader header = read_header(payload);
    const lzma_props props = unpack_properties(header.properties);
    // The length of `probs` depends on lc and lp, so the RAM needed differs between payloads.
    const uint32_t ram_end =
        loader.address_of("probs") + probs_count(props.lc, props.lp) * sizeof(prob);

    // Only a ready stream can get here, as compress_kernel() refuses such settings.
    if (!liblzma_handles(props)) {
        std::cerr << inputs.file() << ": not tried, as liblzma cannot decode lc + lp above "
                  << liblzma_max_literal_bits << '\n';
    }
    std::cout << "kernel      " << grouped(header.unpacked_size) << " bytes\n"
              << "payload     " << grouped(payload.size()) << " bytes (lc " << props.lc << ", lp "
              << props.lp << ", pb " << props.pb << ")\n"
              << "loader      " << grouped(loader.code_size()) << " bytes of code, "
              << grouped(loader.messages_size()) << " of messages\n"
              << "raw image   " << grouped(loader.raw_image().size()) << " bytes\n"
              << "image file  " << grouped(std::filesystem::file_size(image_file)) << " bytes, in "
              << image_file.string() << '\n'
              << "The board must have RAM up to " << hex(ram_end) << ".\n";
}

void make_image(host::Arguments arguments) {
    // link_command is 7, so at least 8 arguments are needed, the last being the first word of the
    // link command.
    if (arguments.size() <= link_command) {
        fail("usage: make-image KERNEL PAYLOAD LC LP PB OUT WORK-FOLDER LINK-COMMAND...");
    }
    const Inputs inputs{arguments[kernel], arguments[payload_file], arguments[lc], arguments[lp],
                        arguments[pb]};
    const host::Path folder = arguments[out];
    const host::Bytes payload = make_payload(inputs);

    // Declared here so that the folder outlasts the reading of the debug ELF file for publish().
    const host::ScratchFolder work(arguments[work_folder]);
    const host::Path program = link(arguments.subspan(link_command), payload, work);
    const LinkedLoader loader(program);
    check_self_copy(inputs.file(), loader);

    // Publishing follows all checks, so a refused input leaves the output folder as it was.
    publish(folder, {{"loader.bin", loader.raw_image()},
                     {"loader.elf", wrap(loader.raw_image())},
                     {"loader.debug.elf", host::read_file(program)}});
    report(inputs, payload, loader, folder / "loader.elf");
}

}  // namespace
}  // namespace image

int main(int argc, char** argv) {
    return host::run_command(argc, argv, image::make_image);
}
