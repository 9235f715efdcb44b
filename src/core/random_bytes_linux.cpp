#include <sodium.h>

#include "core/random_bytes.h"

namespace mirol {

Status fillRandom(unsigned char* out, std::size_t n) {
  if (sodium_init() < 0) return Fail("random source unavailable: libsodium failed to start");
  randombytes_buf(out, n);
  return {};
}

}  // namespace mirol
