#pragma once

#include <string>
#include <vector>

#include "host/file.h"

namespace host {

// Runs a program from the PATH, with no shell in between, and tells whether it succeeded. Its
// stdout and stderr go to the files named, or else to our own.
bool run_program(std::vector<std::string> words, const Path& out = {}, const Path& err = {});

}  // namespace host
