/*
 * Turns feed and key text into bytes, hashes an artifact piece by piece, and decides whether its
 * signature matches the configured key. Digest::For picks the hash from the verification data,
 * Update takes the pieces in file order, and Finish stores the value that VerifyArtifact later
 * reads, so Finish has to come first. ReadPublicKey sorts the key into a kind, which is compared
 * with the signature algorithm before key bytes are used. libsodium does the hashing and the
 * Ed25519 checks, OpenSSL the PEM parsing and the ECDSA check.
 */
#include "update/verify.h"

#include <fmt/format.h>
#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/quote.h"

namespace mirol::update {
namespace {

// The buffer has slack over the ratio of 3 bytes to 4 characters: 43 characters get room for 35
// bytes and decode to 32. With no ignore set and no end pointer, libsodium rejects whitespace and
// leftover characters, so the whole text has to be base64. Empty text is valid and gives empty
// bytes, not nullopt.
std::optional<Bytes> decodeVariant(std::string_view text, int variant) {
  Bytes out(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        variant) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
// BIO_free returns int, while Deleter takes a function returning void, hence this wrapper.
void freeBio(BIO* bio) { BIO_free(bio); }
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, freeBio>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using SignaturePtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

KeyPtr parseDer(const Bytes& der) {
  // d2i_PUBKEY advances the pointer it is given, so it gets a copy. A parse failure gives a null
  // KeyPtr, which verifyEcdsa checks.
  const unsigned char* cursor = der.data();
  return KeyPtr(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
}

// A 64-byte r||s signature becomes DER; a DER signature is kept as it is.
std::optional<Bytes> ecdsaDer(const Bytes& signature) {
  // Size alone decides the format. Anything but 64 bytes has to parse as DER, and the cursor,
  // which the parser moves past what it read, has to land on the end, so trailing bytes are
  // refused.
  if (signature.size() != 64) {
    const unsigned char* cursor = signature.data();
    SignaturePtr parsed(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(signature.size())));
    if (!parsed || cursor != signature.data() + signature.size()) return std::nullopt;
    return signature;
  }
  SignaturePtr sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s on success only. In this branch they still have to
  // be freed here, and BN_free accepts null; past it, sig frees them.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return std::nullopt;
  }
  // A null output pointer makes OpenSSL allocate the buffer, which is copied and then released
  // with OPENSSL_free.
  unsigned char* der = nullptr;
  int length = i2d_ECDSA_SIG(sig.get(), &der);
  if (length <= 0) return std::nullopt;
  Bytes out(der, der + length);
  OPENSSL_free(der);
  return out;
}

Status verifyEcdsa(const Bytes& digest, const Bytes& signature, const PublicKey& key) {
  const char* failed = "updater: ecdsa-p256 signature did not verify";
  if (key.KeyKind != PublicKey::Kind::EcdsaP256) {
    return Fail(fmt::format("{}: public key is not a P-256 ECDSA key", failed));
  }
  KeyPtr pkey = parseDer(key.Der);
  std::optional<Bytes> der = ecdsaDer(signature);
  if (!pkey || !der) return Fail(failed);
  KeyContextPtr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  // EVP_PKEY_verify gives 1 for a match, 0 for a mismatch and a negative number for an error, so
  // the test is for exactly 1. The digest goes in as computed; nothing is hashed again here.
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_verify(ctx.get(), der->data(), der->size(), digest.data(), digest.size()) != 1) {
    return Fail(failed);
  }
  return {};
}

}  // namespace

std::optional<Bytes> DecodeBase64(std::string_view text) {
  // The unpadded variant refuses '=', so "QUI" is read here while "QUI=" falls through to the
  // second try.
  if (auto raw = decodeVariant(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)) return raw;
  return decodeVariant(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  // The length macro counts a terminating NUL: 3 bytes need 5 here, cut to 4 characters below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Both hash states are initialised whatever the kind; Update and Finish touch the one that kind_
// names.
Digest::Digest(Kind kind, bool prehashed) : kind_(kind) {
  crypto_hash_sha256_init(&sha256_);
  crypto_hash_sha512_init(&sha512_);
  if (prehashed) {
    prehash_.emplace();
    crypto_sign_ed25519ph_init(&*prehash_);
  }
}

Result<Digest> Digest::For(const Verification& verification) {
  // Tested first, so ed25519ph gets SHA-512 whatever DigestAlgo says, and a digest from the feed
  // is then compared with a SHA-512 value.
  if (verification.SignatureAlgo == "ed25519ph") return Digest(Kind::Sha512, true);
  if (verification.DigestAlgo.empty() || verification.DigestAlgo == "sha256") {
    return Digest(Kind::Sha256, false);
  }
  if (verification.DigestAlgo == "sha512") return Digest(Kind::Sha512, false);
  return Fail("updater: unknown digest algorithm " + Quote(verification.DigestAlgo));
}

void Digest::Update(std::span<const std::uint8_t> piece) {
  if (kind_ == Kind::Sha256) {
    crypto_hash_sha256_update(&sha256_, piece.data(), piece.size());
  } else {
    crypto_hash_sha512_update(&sha512_, piece.data(), piece.size());
  }
  if (prehash_) crypto_sign_ed25519ph_update(&*prehash_, piece.data(), piece.size());
}

// The final calls use up the hash state, so a second call would not give the same value. The
// prehash state stays open, because the signature check finalises it.
const Bytes& Digest::Finish() {
  if (kind_ == Kind::Sha256) {
    value_.resize(crypto_hash_sha256_BYTES);
    crypto_hash_sha256_final(&sha256_, value_.data());
  } else {
    value_.resize(crypto_hash_sha512_BYTES);
    crypto_hash_sha512_final(&sha512_, value_.data());
  }
  return value_;
}

Result<PublicKey> ReadPublicKey(std::string_view text) {
  if (text.size() == crypto_sign_PUBLICKEYBYTES) {
    return PublicKey{PublicKey::Kind::Ed25519, Bytes(text.begin(), text.end()), {}};
  }
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) return Fail("updater: public key: no PEM SubjectPublicKeyInfo block");
  unsigned char* der = nullptr;
  int length = i2d_PUBKEY(key.get(), &der);
  if (length <= 0) return Fail("updater: public key: unreadable SubjectPublicKeyInfo");
  PublicKey out{PublicKey::Kind::Ed25519, {}, Bytes(der, der + length)};
  OPENSSL_free(der);
  if (EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519) {
    std::size_t size = crypto_sign_PUBLICKEYBYTES;
    // libsodium takes the bare 32 bytes, so they are copied out of the parsed key; size goes in as
    // the buffer's capacity.
    out.Ed25519.resize(size);
    EVP_PKEY_get_raw_public_key(key.get(), out.Ed25519.data(), &size);
    return out;
  }
  if (EVP_PKEY_get_id(key.get()) == EVP_PKEY_EC && EVP_PKEY_get_bits(key.get()) == 256) {
    out.KeyKind = PublicKey::Kind::EcdsaP256;
    return out;
  }
  return Fail("updater: public key: neither Ed25519 nor P-256 ECDSA");
}

Status CheckKeyForm(std::string_view text) {
  if (text.size() == crypto_sign_PUBLICKEYBYTES) return {};
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  std::size_t begin = text.find(kBegin);
  // A missing BEGIN line passes npos on to end, so the one test below covers both markers, and an
  // END line before BEGIN does not count.
  std::size_t end = begin == std::string_view::npos ? begin : text.find(kEnd, begin);
  if (end == std::string_view::npos) {
    return Fail("updater: public key: no PEM SubjectPublicKeyInfo block");
  }
  std::string_view body = text.substr(begin + kBegin.size(), end - begin - kBegin.size());
  // SEQUENCE { SEQUENCE { OID 1.3.101.112 (Ed25519) }, BIT STRING (0 unused bits) of 32 bytes }
  static constexpr std::uint8_t kEd25519Info[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                                  0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  Bytes der(body.size());
  std::size_t length = 0;
  if (sodium_base642bin(der.data(), der.size(), body.data(), body.size(), " \t\r\n", &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return Fail("updater: public key: the PEM block is not valid base64");
  }
  // 12 prefix bytes and 32 key bytes make 44. Testing the length first keeps the comparison within
  // decoded bytes, even for an empty block.
  if (length != sizeof kEd25519Info + crypto_sign_PUBLICKEYBYTES ||
      !std::equal(std::begin(kEd25519Info), std::end(kEd25519Info), der.begin())) {
    return Fail("updater: public key: not an Ed25519 SubjectPublicKeyInfo of 32 bytes");
  }
  return {};
}

Status VerifyArtifact(const std::optional<Verification>& verification, Digest& computed,
                      const PublicKey& key) {
  if (!verification || verification->Signature.empty()) {
    return Fail("updater: a public key is configured, so the release must carry a signature");
  }
  const Bytes& digest = computed.Value();
  if (!verification->Digest.empty()) {
    // The sizes are compared first because sodium_memcmp reads digest.size() bytes from both
    // sides.
    if (verification->Digest.size() != digest.size() ||
        sodium_memcmp(verification->Digest.data(), digest.data(), digest.size()) != 0) {
      return Fail("updater: digest mismatch");
    }
  }
  const std::string& algo = verification->SignatureAlgo;
  const Bytes& signature = verification->Signature;
  bool ed25519Key = key.KeyKind == PublicKey::Kind::Ed25519;
  if (algo == "ed25519") {
    // The order matters: for another kind of key Ed25519 is empty, and libsodium reads a fixed 64
    // signature bytes. The signed message is the digest's raw bytes, not the artifact.
    if (!ed25519Key || signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(signature.data(), digest.data(), digest.size(),
                                    key.Ed25519.data()) != 0) {
      return Fail("updater: ed25519 signature did not verify");
    }
    return {};
  }
  if (algo == "ed25519ph") {
    const char* failed = "updater: ed25519ph signature did not verify: ";
    if (!ed25519Key) return Fail(std::string(failed) + "public key is not an Ed25519 key");
    if (signature.size() != crypto_sign_BYTES) {
      return Fail(fmt::format("{}signature has {} bytes, want {}", failed, signature.size(),
                              crypto_sign_BYTES));
    }
    // The verification finalises the prehash state in place, which is why computed is not const
    // and why this check can be made once per Digest.
    if (!computed.Prehash() || crypto_sign_ed25519ph_final_verify(
                                   computed.Prehash(), signature.data(), key.Ed25519.data()) != 0) {
      return Fail(std::string(failed) + "invalid signature");
    }
    return {};
  }
  if (algo == "ecdsa-p256") return verifyEcdsa(digest, signature, key);
  return Fail("updater: unsupported signature algorithm " + Quote(algo));
}

}  // namespace mirol::update
