#include <vector>

#include "core/random.h"
#include "core/random_bytes.h"

namespace mirol {

Result<std::string> RandomHex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  TRY(fillRandom(bytes.data(), bytes.size()));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * n);
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0f]);
  }
  return hex;
}

}  // namespace mirol
