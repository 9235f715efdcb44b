#pragma once

#include <cstddef>

#include "core/result.h"

namespace mirol {

// The platform's secure random source.
Status fillRandom(unsigned char* out, std::size_t n);

}  // namespace mirol
