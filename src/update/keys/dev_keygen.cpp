// Makes the development key pair of a build that was given no public key file:
//   dev_keygen <folder>
// writes <folder>/public.pem (SubjectPublicKeyInfo) and <folder>/private.key (the 64-byte
// secret key, for the tests that sign feeds). An existing pair is kept, so that rebuilding does
// not change the key that earlier builds embedded.

#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dev_keygen <folder>\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::path publicPem = folder / "public.pem";
  std::filesystem::path privateKey = folder / "private.key";
  if (std::filesystem::exists(publicPem) && std::filesystem::exists(privateKey)) return 0;
  if (sodium_init() < 0) return 1;
  std::filesystem::create_directories(folder);

  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);

  // The DER form of an Ed25519 SubjectPublicKeyInfo is a fixed prefix and the raw key.
  unsigned char der[12 + crypto_sign_PUBLICKEYBYTES] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                                        0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  std::copy(pk, pk + sizeof pk, der + 12);
  char b64[sodium_base64_ENCODED_LEN(sizeof der, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, der, sizeof der, sodium_base64_VARIANT_ORIGINAL);
  std::string pem =
      std::string("-----BEGIN PUBLIC KEY-----\n") + b64 + "\n-----END PUBLIC KEY-----\n";

  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  if (!writeFile(privateKey, sk, sizeof sk) || !writeFile(publicPem, pem.data(), pem.size())) {
    std::fprintf(stderr, "dev_keygen: cannot write the key pair to %s\n", folder.c_str());
    return 1;
  }
  std::filesystem::permissions(
      privateKey, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  return 0;
}
