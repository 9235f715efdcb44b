// Decode must never crash, and whatever it accepts must survive being written and read back.
// The scanner's verdict on the JSON grammar is also compared with Boost.JSON's.
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "model/config.h"
#include "model/json_scanner.h"

namespace {

using namespace mirol::model;

[[noreturn]] void failure(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", what, static_cast<int>(input.size()), input.data());
  std::abort();
}

void compareGrammar(std::string_view bytes) {
  if (!json::ValidUtf8(bytes)) {
    if (json::CheckDocument(bytes) != json::Validity::kInvalidUtf8) failure("UTF-8 verdict", bytes);
    return;
  }
  boost::json::parse_options options;
  options.max_depth = bytes.size() + 1;
  boost::system::error_code failed;
  boost::json::parse(bytes, failed, {}, options);
  bool ours = json::CheckDocument(bytes) == json::Validity::kValid;
  if (!failed && !ours) failure("valid JSON refused", bytes);
  // Boost.JSON also refuses unpaired surrogate escapes and numbers with huge exponents, which
  // are still valid JSON.
  bool boostOnly = !json::ValidSurrogates(bytes) || failed == boost::json::error::exponent_overflow;
  if (failed && ours && !boostOnly) failure("invalid JSON accepted", bytes);
}

void roundTrip(const Config& config, const std::string& written, std::string_view input) {
  mirol::Result<Config> again = Decode(written);
  if (!again) failure(again.error().Message().c_str(), written);
  if (*again != config) failure("round trip changed the document", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  compareGrammar(bytes);
  mirol::Result<Config> decoded = Decode(bytes);
  if (!decoded) {
    if (!decoded.error().Message().starts_with("config")) failure("unexpected message", bytes);
    return 0;
  }
  roundTrip(*decoded, SerializeIndented(*decoded), bytes);
  roundTrip(*decoded, SerializeCompact(*decoded), bytes);
  return 0;
}
