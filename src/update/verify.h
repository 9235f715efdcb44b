#pragma once

#include <sodium.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::update {

using Bytes = std::vector<std::uint8_t>;

// What the feed says about the artifact's integrity. It exists when the feed gave a digest or a
// signature.
struct Verification {
  std::string DigestAlgo;
  Bytes Digest;
  std::string SignatureAlgo;
  Bytes Signature;
};

// Standard alphabet, read first without and then with padding.
std::optional<Bytes> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// The digest computed while the artifact streams to disk. For "ed25519ph" the prehash state of
// the signature scheme is fed with the same bytes, because the library verifies such a
// signature only from that state.
class Digest {
 public:
  enum class Kind { Sha256, Sha512 };

  // The digest the verification data asks for: "updater: unknown digest algorithm %q".
  static Result<Digest> For(const Verification& verification);

  void Update(std::span<const std::uint8_t> piece);
  // The digest value; call once, after the last piece.
  const Bytes& Finish();
  const Bytes& Value() const { return value_; }
  crypto_sign_ed25519ph_state* Prehash() { return prehash_ ? &*prehash_ : nullptr; }

 private:
  explicit Digest(Kind kind, bool prehashed);

  Kind kind_;
  crypto_hash_sha256_state sha256_{};
  crypto_hash_sha512_state sha512_{};
  std::optional<crypto_sign_ed25519ph_state> prehash_;
  Bytes value_;
};

// The publisher's key: exactly 32 bytes are a raw Ed25519 key; otherwise the PEM block's
// SubjectPublicKeyInfo, which may also hold a P-256 ECDSA key.
struct PublicKey {
  enum class Kind { Ed25519, EcdsaP256 };
  Kind KeyKind;
  Bytes Ed25519;  // the raw key when KeyKind is Ed25519
  Bytes Der;      // the SubjectPublicKeyInfo when read from PEM
};
Result<PublicKey> ReadPublicKey(std::string_view text);

// Whether text has the form of the embedded Ed25519 key: 32 raw bytes, or a PEM "PUBLIC KEY"
// block whose content is an Ed25519 SubjectPublicKeyInfo with a 32-byte key. Cheap, without
// the cryptographic library's full parse, so that a malformed key is found at start-up.
Status CheckKeyForm(std::string_view text);

// Checks the computed digest and the signature against the key; the messages are the ones the
// engine reports for the "verify" stage.
Status VerifyArtifact(const std::optional<Verification>& verification, Digest& computed,
                      const PublicKey& key);

}  // namespace mirol::update
