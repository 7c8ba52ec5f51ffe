/*
 * Gives a command one place where exceptions become an exit code, and formats numbers for
 * messages.
 */
#include "host/command.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <vector>

namespace host {

int run_command(int argc, char** argv, void (*command)(Arguments)) {
    try {
        // Leaves out the program's own name; the vector lasts only for this call.
        command(std::vector<std::string>(argv + 1, argv + argc));
        return 0;
    } catch (const std::exception& error) {
        std::string line = error.what();
        std::ranges::replace(line, '\n', '?');  // A file's name may hold one.
        std::cerr << line << '\n';
        return 1;
    }
}

std::string hex(uint32_t word) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setfill('0') << std::setw(8) << word;
    return text.str();
}

std::string grouped(uint64_t count) {
    std::string text = std::to_string(count);
    // Works from the right: 24772608 gets a comma at 5, then at 2.
    for (size_t end = text.size(); end > 3; end -= 3) {
        text.insert(end - 3, 1, ',');
    }
    return text;
}

}  // namespace host
