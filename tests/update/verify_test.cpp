#include "update/verify.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "update/signing.h"

namespace mirol::update {
namespace {

Digest digestOf(const std::string& data) {
  Digest digest = *Digest::For(Verification{"sha256", {}, "ecdsa-p256", {}});
  digest.Update(testing::bytesOf(data));
  digest.Finish();
  return digest;
}

// A P-256 key made at test time, its PEM form and a DER signature of a digest.
struct P256 {
  P256() : key(EVP_EC_gen("P-256")) {}
  ~P256() { EVP_PKEY_free(key); }
  std::string Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
  }
  Bytes SignDer(const Bytes& digest) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(ctx);
    std::size_t size = 0;
    EVP_PKEY_sign(ctx, nullptr, &size, digest.data(), digest.size());
    Bytes out(size);
    EVP_PKEY_sign(ctx, out.data(), &size, digest.data(), digest.size());
    out.resize(size);
    EVP_PKEY_CTX_free(ctx);
    return out;
  }
  static Bytes RawFromDer(const Bytes& der) {
    const unsigned char* cursor = der.data();
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size()));
    Bytes out(64);
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), out.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), out.data() + 32, 32);
    ECDSA_SIG_free(sig);
    return out;
  }
  EVP_PKEY* key;
};

TEST(Verify, KeyForms) {
  auto pem = ReadPublicKey(testing::devPublicPem());
  ASSERT_TRUE(pem);
  EXPECT_EQ(pem->KeyKind, PublicKey::Kind::Ed25519);
  std::string raw(pem->Ed25519.begin(), pem->Ed25519.end());
  auto fromRaw = ReadPublicKey(raw);
  ASSERT_TRUE(fromRaw);
  EXPECT_EQ(fromRaw->Ed25519, pem->Ed25519);
  EXPECT_FALSE(ReadPublicKey("not a key"));
}

TEST(Verify, P256SignaturesInBothForms) {
  P256 signer;
  auto key = ReadPublicKey(signer.Pem());
  ASSERT_TRUE(key) << key.error().Message();
  EXPECT_EQ(key->KeyKind, PublicKey::Kind::EcdsaP256);
  const std::string artifact = "the new build";
  Digest digest = digestOf(artifact);
  Bytes der = signer.SignDer(digest.Value());
  for (const Bytes& signature : {der, P256::RawFromDer(der)}) {
    Verification v{"sha256", digest.Value(), "ecdsa-p256", signature};
    EXPECT_TRUE(VerifyArtifact(v, digest, *key)) << signature.size();
  }
  Digest other = digestOf("another build");
  Verification wrong{"sha256", {}, "ecdsa-p256", der};
  auto refused = VerifyArtifact(wrong, other, *key);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "updater: ecdsa-p256 signature did not verify");
  // An Ed25519 signature against the P-256 key is refused, not misread.
  Verification ed{"sha256", {}, "ed25519", testing::sign(digest.Value())};
  EXPECT_EQ(VerifyArtifact(ed, digest, *key).error().Message(),
            "updater: ed25519 signature did not verify");
}

}  // namespace
}  // namespace mirol::update
