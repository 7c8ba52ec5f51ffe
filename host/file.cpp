/*
 * Reads and writes whole files through C stdio, and turns failures into exceptions that carry
 * errno and the path.
 */
#include "host/file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace host {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// errno must still be that of the tested call, so no other call may come in between.
void check(bool succeeded, const Path& path) {
    if (!succeeded) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
}

File open(const Path& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode), std::fclose);
    check(file != nullptr, path);
    return file;
}

}  // namespace

Bytes read_file(const Path& path, size_t limit) {
    const File file = open(path, "rb");
    Bytes bytes;
    std::array<uint8_t, 1 << 16> chunk;
    // The limit is tested between chunks, so the result can exceed it by up to 65,536 bytes.
    while (bytes.size() <= limit && !std::feof(file.get())) {
        const size_t length = std::fread(chunk.data(), 1, chunk.size(), file.get());
        check(!std::ferror(file.get()), path);
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + length);
    }
    return bytes;
}

void write_file(const Path& path, ByteView bytes) {
    File file = open(path, "wb");
    // For no bytes fwrite returns 0, which would pass for a failure.
    check(bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1, path);
    // Closing flushes the buffer, so a write error may show only here.
    check(std::fclose(file.release()) == 0, path);
}

ScratchFolder::ScratchFolder(const Path& parent) {
    std::string name = parent / ".scratch-XXXXXX";
    check(mkdtemp(name.data()) != nullptr, parent);
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace host
