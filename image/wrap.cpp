// The file is written here, not by the linker, so that its bytes do not depend on a tool's version.

#include "image/wrap.h"

#include <elf.h>

#include <array>
#include <string_view>

#include "image/memory_map.h"

namespace image {
namespace {

constexpr uint32_t segment_alignment = 0x1000;
// ELF wants a segment's offset and address to agree modulo its alignment. 0x1000 and 0x80060000
// are both multiples of 0x1000, and the first 0x1000 bytes leave ample room for the 52 + 32 bytes
// of headers.
constexpr uint32_t text_offset = segment_alignment;

// The order must be that in which wrap() writes the section headers, because the symbols and links
// refer to sections by these numbers. The last name is their count, 5.
enum SectionIndex { null_index, text_index, symtab_index, strtab_index, shstrtab_index, sections };

// 0x1005 becomes 0x1008, while 0x1008 stays.
constexpr uint32_t word_aligned(uint32_t offset) {
    return (offset + 3) & ~3U;
}

// A big-endian file that grows at its end.
struct Writer {
    host::Bytes file;

    void bytes(host::ByteView values) { file.insert(file.end(), values.begin(), values.end()); }
    void byte(uint8_t value) { file.push_back(value); }
    // Narrowing keeps the low 8 bits, so 0x1234 is written as 12 34.
    void half(uint16_t value) {
        byte(value >> 8);
        byte(value);
    }
    void word(uint32_t value) {
        half(value >> 16);
        half(value);
    }
    // `offset` must not lie before the current end, or the resize would cut bytes off.
    void zeros_up_to(uint32_t offset) { file.resize(offset); }
};

struct StringTable {
    // Starts with one zero byte, so that offset 0 is the empty name, which nameless symbols and
    // the null section use.
    host::Bytes bytes{0};

    // Returns where the name starts: "startup" as the first gets 1, and the next name gets 9,
    // behind its 7 letters and the zero.
    uint32_t add(std::string_view name) {
        const uint32_t offset = bytes.size();
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        return offset;
    }
};

// The program header's offset is given as the size of this header, so write_program_header() must
// follow at once.
void write_elf_header(Writer& out, uint32_t section_headers_offset) {
    // The entries of e_ident not listed here are zero.
    out.bytes(std::array<uint8_t, EI_NIDENT>{ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32,
                                             ELFDATA2MSB, EV_CURRENT, ELFOSABI_SYSV});
    out.half(ET_EXEC);                 // e_type
    out.half(EM_MIPS);                 // e_machine
    out.word(EV_CURRENT);              // e_version
    out.word(LOAD_ADDRESS);            // e_entry
    out.word(sizeof(Elf32_Ehdr));      // e_phoff
    out.word(section_headers_offset);  // e_shoff
    out.word(0);                       // e_flags
    out.half(sizeof(Elf32_Ehdr));      // e_ehsize
    out.half(sizeof(Elf32_Phdr));      // e_phentsize
    out.half(1);                       // e_phnum
    out.half(sizeof(Elf32_Shdr));      // e_shentsize
    out.half(sections);                // e_shnum
    out.half(shstrtab_index);          // e_shstrndx
}

// Both sizes are equal, so nothing behind the image is filled with zeros when it is loaded.
void write_program_header(Writer& out, uint32_t image_size) {
    out.word(PT_LOAD);            // p_type
    out.word(text_offset);        // p_offset
    out.word(LOAD_ADDRESS);       // p_vaddr
    out.word(LOAD_ADDRESS);       // p_paddr
    out.word(image_size);         // p_filesz
    out.word(image_size);         // p_memsz
    out.word(PF_R | PF_X);        // p_flags
    out.word(segment_alignment);  // p_align
}

// ELF wants local symbols before the global ones, and the table's sh_info to be the index of the
// first global. A new local symbol must go in front and raise this number.
constexpr uint32_t local_symbols = 2;

// Also adds the symbols' names to `names`, so the string table is complete only after this call.
host::Bytes symbol_table(uint32_t image_size, StringTable& names) {
    Writer out;
    const auto symbol = [&](uint32_t name, uint32_t value, uint8_t info, uint16_t section) {
        out.word(name);
        out.word(value);
        out.word(0);  // st_size
        out.byte(info);
        out.byte(STV_DEFAULT);
        out.half(section);
    };
    constexpr uint8_t global = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);
    symbol(0, 0, ELF32_ST_INFO(STB_LOCAL, STT_NOTYPE), SHN_UNDEF);
    symbol(0, LOAD_ADDRESS, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), text_index);
    symbol(names.add("startup"), LOAD_ADDRESS, global, text_index);
    // A size is not an address, so this symbol is absolute and belongs to no section.
    symbol(names.add("_binary_loader_bin_size"), image_size, global, SHN_ABS);
    symbol(names.add("_binary_loader_bin_start"), LOAD_ADDRESS, global, text_index);
    symbol(names.add("_binary_loader_bin_end"), LOAD_ADDRESS + image_size, global, text_index);
    return out.file;
}

// The defaults describe the null section. `contents` is only a view, so the bytes must outlive the
// section.
struct Section {
    uint32_t name = 0;
    uint32_t type = SHT_NULL;
    uint32_t flags = 0;
    uint32_t address = 0;
    uint32_t offset = 0;
    host::ByteView contents{};
    uint32_t link = 0;
    uint32_t info = 0;
    uint32_t alignment = 0;
    uint32_t entry_size = 0;

    uint32_t end() const { return offset + contents.size(); }
};

void write_section_header(Writer& out, const Section& s) {
    // The fields stand in the order of Elf32_Shdr. The difference is the length of the contents,
    // already in the 32-bit type that the list's other elements have.
    for (const uint32_t field : {s.name, s.type, s.flags, s.address, s.offset, s.end() - s.offset,
                                 s.link, s.info, s.alignment, s.entry_size}) {
        out.word(field);
    }
}

}  // namespace

// Fixes the whole layout before writing, because the ELF header comes first and must already give
// the offset of the section headers, which come last.
host::Bytes wrap(host::ByteView raw_image) {
    StringTable symbol_names;
    const host::Bytes symbols = symbol_table(raw_image.size(), symbol_names);

    StringTable section_names;
    // All names go in before a section takes a view of the table, since a later addition could
    // move its bytes.
    const uint32_t symtab_name = section_names.add(".symtab");
    const uint32_t strtab_name = section_names.add(".strtab");
    const uint32_t shstrtab_name = section_names.add(".shstrtab");
    const uint32_t text_name = section_names.add(".text");

    const Section text{.name = text_name,
                       .type = SHT_PROGBITS,
                       .flags = SHF_ALLOC | SHF_EXECINSTR,
                       .address = LOAD_ADDRESS,
                       .offset = text_offset,
                       .contents = raw_image,
                       .alignment = 1};
    // An image of 5 bytes ends at 0x1005, so the symbols start at 0x1008. Six of 16 bytes each
    // take 0x60, which puts the string table at 0x1068.
    const Section symtab{.name = symtab_name,
                         .type = SHT_SYMTAB,
                         .offset = word_aligned(text.end()),
                         .contents = symbols,
                         .link = strtab_index,
                         .info = local_symbols,
                         .alignment = 4,
                         .entry_size = sizeof(Elf32_Sym)};
    // The table is taken by reference, because the view must point to the bytes in wrap() and not
    // to a copy.
    const auto strings = [](uint32_t name, uint32_t offset, const StringTable& table) {
        return Section{.name = name,
                       .type = SHT_STRTAB,
                       .offset = offset,
                       .contents = table.bytes,
                       .alignment = 1};
    };
    const Section strtab = strings(strtab_name, symtab.end(), symbol_names);
    const Section shstrtab = strings(shstrtab_name, strtab.end(), section_names);
    const uint32_t section_headers_offset = word_aligned(shstrtab.end());

    Writer out;
    write_elf_header(out, section_headers_offset);
    write_program_header(out, raw_image.size());
    // The sections must come in the order of their offsets, as the writer can only pad forward.
    for (const Section& section : {text, symtab, strtab, shstrtab}) {
        out.zeros_up_to(section.offset);
        out.bytes(section.contents);
    }
    out.zeros_up_to(section_headers_offset);
    // Index 0 is reserved in ELF, so an empty section leads.
    for (const Section& section : {Section{}, text, symtab, strtab, shstrtab}) {
        write_section_header(out, section);
    }
    return out.file;
}

}  // namespace image
