// What the host's commands share: how they fail, and how they write numbers.
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

namespace host {

using Arguments = std::span<const std::string>;

// Ends the command with a message made of `pieces`.
template <typename... Pieces>
[[noreturn]] void fail(const Pieces&... pieces) {
    std::ostringstream message;
    (message << ... << pieces);
    throw std::runtime_error(message.str());
}

// The body of `main`: runs `command`, and turns a failure into one line on stderr and exit code 1.
int run_command(int argc, char** argv, void (*command)(Arguments));

std::string hex(uint32_t word);       // 0x80060000
std::string grouped(uint64_t count);  // 24,772,608

}  // namespace host
