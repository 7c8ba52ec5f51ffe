#pragma once

#include "host/file.h"

namespace image {

// The image file: the raw image as an ELF executable that the firmware loads at LOAD_ADDRESS.
host::Bytes wrap(host::ByteView raw_image);

}  // namespace image
