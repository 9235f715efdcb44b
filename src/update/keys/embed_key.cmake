# cmake -DKEY_FILE=<public key> -DOUTPUT=<source> -P embed_key.cmake
# The public key becomes the bytes that EmbeddedPublicKey() returns.
file(READ "${KEY_FILE}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
file(WRITE "${OUTPUT}.tmp" "// Generated from the build's update public key.
#include <string_view>

namespace mirol::update {
namespace {
const unsigned char kKey[] = {${bytes} 0};
}  // namespace

std::string_view EmbeddedPublicKey() { return std::string_view(reinterpret_cast<const char*>(kKey), ${size}); }

}  // namespace mirol::update
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
