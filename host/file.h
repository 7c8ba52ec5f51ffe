#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace host {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using Path = std::filesystem::path;

// Both throw std::system_error. Reading gives up behind `limit` bytes, so that a device without an
// end cannot fill the memory: a result longer than `limit` means "too long".
Bytes read_file(const Path& path, size_t limit = size_t{256} << 20);
void write_file(const Path& path, ByteView bytes);

// A new folder in `parent`, removed with all its contents at the end of the scope.
class ScratchFolder {
public:
    explicit ScratchFolder(const Path& parent);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    Path operator/(const Path& name) const { return path_ / name; }

private:
    Path path_;
};

}  // namespace host
