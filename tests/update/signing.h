#pragma once

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "update/verify.h"
#include "read_stream.h"

namespace mirol::update::testing {

// The build's development key pair: the tests sign feeds with its private half.
inline std::vector<std::uint8_t> devSecretKey() {
  std::ifstream in(MIROL_UPDATE_DEV_KEY_DIR "/private.key", std::ios::binary);
  const std::string key = ReadStream(in);
  return {key.begin(), key.end()};
}

inline std::string devPublicPem() {
  std::ifstream in(MIROL_UPDATE_DEV_KEY_DIR "/public.pem", std::ios::binary);
  return ReadStream(in);
}

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes sha256(std::string_view data) {
  Bytes out(crypto_hash_sha256_BYTES);
  crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return out;
}

inline Bytes sha512(std::string_view data) {
  Bytes out(crypto_hash_sha512_BYTES);
  crypto_hash_sha512(out.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return out;
}

// A plain Ed25519 signature of message with the development key.
inline Bytes sign(const Bytes& message) {
  Bytes key = devSecretKey();
  Bytes out(crypto_sign_BYTES);
  crypto_sign_detached(out.data(), nullptr, message.data(), message.size(), key.data());
  return out;
}

// An Ed25519ph signature (empty context) of the data.
inline Bytes signPrehashed(std::string_view data) {
  Bytes key = devSecretKey();
  crypto_sign_ed25519ph_state state;
  crypto_sign_ed25519ph_init(&state);
  crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(data.data()),
                               data.size());
  Bytes out(crypto_sign_BYTES);
  crypto_sign_ed25519ph_final_create(&state, out.data(), nullptr, key.data());
  return out;
}

}  // namespace mirol::update::testing
