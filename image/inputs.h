// From what the user gave `make image` to a payload that the loader can boot. Every refusal names
// the input, the limit and the way out.
#pragma once

#include <string>

#include "host/file.h"

namespace image {

// As the user typed them; empty when not given.
struct Inputs {
    std::string kernel;
    std::string payload;
    std::string lc;
    std::string lp;
    std::string pb;

    const std::string& file() const { return kernel.empty() ? payload : kernel; }
};

host::Bytes make_payload(const Inputs& inputs);

}  // namespace image
