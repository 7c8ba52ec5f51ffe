/*
 * Reads an ELF file into memory once and picks out its loadable segments, entry point and symbol
 * values. The constructor checks the identification and the header before it follows any table,
 * and later lookups read from the same bytes. Headers, tables and contents are reached through one
 * bounds check, and fields are converted from big-endian where they are used.
 */
#include "host/elf.h"

#include <elf.h>
#include <endian.h>

#include <algorithm>
#include <cstring>

#include "host/command.h"

namespace host {

// The file's own fields have at most 32 bits, so the 64-bit sum cannot wrap. The view points into
// `file_` and is valid only as long as that is.
ByteView ElfFile::slice(uint64_t offset, uint64_t size) const {
    if (offset + size > file_.size()) {
        fail(name_, ": the ELF file is cut short: it has ", grouped(file_.size()),
             " bytes and needs at least ", grouped(offset + size));
    }
    return ByteView(file_).subspan(offset, size);
}

// The record's fields are still in the file's byte order.
template <typename Record>
Record ElfFile::record(uint64_t table, uint32_t index) const {
    Record record;
    // A table may start at any offset, so the record is copied rather than read in place, where it
    // could be misaligned.
    std::memcpy(&record, slice(table + index * sizeof record, sizeof record).data(), sizeof record);
    return record;
}

ElfFile::ElfFile(const Path& path) : name_(path), file_(read_file(path)) {
    if (!has_magic(file_)) {
        fail(name_, ": not an ELF file");
    }
    const auto header = record<Elf32_Ehdr>(0);
    // The bytes of e_ident need no conversion. The entry size must match because record() steps
    // through the table by the size of the struct.
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2MSB ||
        be16toh(header.e_machine) != EM_MIPS || be16toh(header.e_type) != ET_EXEC ||
        be16toh(header.e_phentsize) != sizeof(Elf32_Phdr)) {
        fail(name_, ": not an executable for 32-bit big-endian MIPS");
    }
    for (uint32_t i = 0; i < be16toh(header.e_phnum); ++i) {
        const auto segment = record<Elf32_Phdr>(be32toh(header.e_phoff), i);
        if (be32toh(segment.p_type) == PT_LOAD) {
            const ByteView bytes = slice(be32toh(segment.p_offset), be32toh(segment.p_filesz));
            segments_.push_back({.address = be32toh(segment.p_paddr),
                                 .memory_size = be32toh(segment.p_memsz),
                                 .bytes = {bytes.begin(), bytes.end()}});
        }
    }
    if (segments_.empty()) {
        fail(name_, ": the ELF file has no loadable segment");
    }
    // The section headers come last, so they show a cut that spared the segments.
    slice(be32toh(header.e_shoff), be16toh(header.e_shnum) * sizeof(Elf32_Shdr));
}

bool ElfFile::has_magic(ByteView file) {
    return file.size() >= SELFMAG && std::memcmp(file.data(), ELFMAG, SELFMAG) == 0;
}

uint32_t ElfFile::entry() const {
    return be32toh(record<Elf32_Ehdr>(0).e_entry);
}

// The first match in file order wins; sh_link names the section that holds the table's strings.
uint32_t ElfFile::symbol(std::string_view name) const {
    const auto header = record<Elf32_Ehdr>(0);
    const auto section = [&](uint32_t i) { return record<Elf32_Shdr>(be32toh(header.e_shoff), i); };

    for (uint32_t i = 0; i < be16toh(header.e_shnum); ++i) {
        const Elf32_Shdr table = section(i);
        if (be32toh(table.sh_type) != SHT_SYMTAB) {
            continue;
        }
        const Elf32_Shdr strings = section(be32toh(table.sh_link));
        const ByteView names = slice(be32toh(strings.sh_offset), be32toh(strings.sh_size));
        for (uint32_t j = 0; j < be32toh(table.sh_size) / sizeof(Elf32_Sym); ++j) {
            const auto entry = record<Elf32_Sym>(be32toh(table.sh_offset), j);
            // A name offset behind the string table is clamped to its end, which gives an empty
            // name instead of a read out of bounds.
            const ByteView text =
                names.subspan(std::min<size_t>(be32toh(entry.st_name), names.size()));
            if (std::string(text.begin(), std::ranges::find(text, 0)) == name) {
                return be32toh(entry.st_value);
            }
        }
    }
    fail(name_, ": no symbol named ", name);
}

}  // namespace host
