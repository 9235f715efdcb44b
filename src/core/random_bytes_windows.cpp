#include <windows.h>
#include <bcrypt.h>

#include <fmt/format.h>

#include "core/random_bytes.h"

namespace mirol {

Status fillRandom(unsigned char* out, std::size_t n) {
  NTSTATUS status = BCryptGenRandom(nullptr, out, static_cast<ULONG>(n),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) return Fail(fmt::format("random source unavailable: NTSTATUS {:#x}", status));
  return {};
}

}  // namespace mirol
