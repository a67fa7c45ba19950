#include "tools/stage_runtime_package/signing_key_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

TEST(SigningKeyFileTest, MakesAPrivateKeyOnceAndReusesIt) {
  const ScopedUmask permissive(0);
  const TemporaryDirectory directory;
  const fs::path key = directory.path() / "code-signing/runtime-signing-key";

  const auto made = loadOrCreateSigningKey(key);
  ASSERT_TRUE(made.has_value()) << made.error().reason;
  EXPECT_EQ(permissionBits(key), 0600u);
  EXPECT_EQ(permissionBits(key.parent_path()), 0700u);

  const auto reused = loadOrCreateSigningKey(key);
  ASSERT_TRUE(reused.has_value()) << reused.error().reason;
  EXPECT_EQ(reused->privateKey, made->privateKey);
  EXPECT_EQ(reused->publicKey, made->publicKey);
  const auto signature = signWithCodeSigningKey(reused->privateKey, "manifest");
  ASSERT_TRUE(signature.has_value());
  EXPECT_TRUE(isValidCodeSigningSignature(made->publicKey, "manifest", *signature));
}

struct UnusableKey {
  std::string name;
  std::function<void(const fs::path&)> spoil;
  std::string reasonPart;
};

TEST(SigningKeyFileTest, RefusesAKeyFileItCannotTrust) {
  const std::vector<UnusableKey> cases = {
      {"readable by others", [](const fs::path& key) { fs::permissions(key, fs::perms(0644)); }, "not mode 0644"},
      {"a symbolic link",
       [](const fs::path& key) {
         fs::rename(key, key.string() + ".real");
         fs::create_symlink(key.string() + ".real", key);
       },
       "cannot read the signing key"},
      {"cut short",
       [](const fs::path& key) {
         writeTestFile(key, readTestFile(key).substr(0, 63));
       },
       "does not hold a matching Ed25519 key pair"},
      {"halves of two pairs",
       [](const fs::path& key) {
         std::string bytes = readTestFile(key);
         bytes[40] = static_cast<char>(bytes[40] ^ 0x01);
         writeTestFile(key, bytes);
       },
       "does not hold a matching Ed25519 key pair"},
  };
  for (const auto& unusable : cases) {
    SCOPED_TRACE(unusable.name);
    const TemporaryDirectory directory;
    const fs::path key = directory.path() / "runtime-signing-key";
    ASSERT_TRUE(loadOrCreateSigningKey(key).has_value());
    const std::string original = readTestFile(key);
    unusable.spoil(key);

    const auto loaded = loadOrCreateSigningKey(key);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().reason.find(unusable.reasonPart), std::string::npos) << loaded.error().reason;
    EXPECT_NE(loaded.error().reason.find(key.string()), std::string::npos) << "names the file";
    EXPECT_EQ(loaded.error().reason.find(original), std::string::npos) << "never shows the key";
  }
}

}  // namespace
}  // namespace wayfern::staging
