#pragma once

#include <cstddef>
#include <string>

#include "core/result.h"

namespace mirol {

// Lower-case hexadecimal text of n cryptographically random bytes (2n digits).
Result<std::string> RandomHex(std::size_t n);

}  // namespace mirol
