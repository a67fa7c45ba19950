#include "libs/code_identity/vaded_code_signing_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

const std::string kDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

foundation::Decoded<VadedCodeSigningManifest> decode(std::string_view text) {
  return foundation::decodeJSON<VadedCodeSigningManifest>(foundation::readJson(text).value());
}

std::string manifestText(std::string_view team, std::string_view entries) {
  return R"({"version":1,"team":")" + std::string(team) + R"(","entries":[)" + std::string(entries) + "]}";
}

std::string entryText(std::string_view identifier, std::string_view flags = R"("hardened-runtime")",
                      std::string_view digest = kDigest) {
  return R"({"path":"bin/tool","identifier":")" + std::string(identifier) + R"(","sha256":")" + std::string(digest) +
         R"(","flags":[)" + std::string(flags) + "]}";
}

TEST(VadedCodeSigningManifest, ReadsWhatItWrites) {
  const VadedCodeSigningManifest manifest{
      "0A1B2C3D4E",
      {{"bin/tool", "com.example.tool", *VadedRuntimeDigest::make(kDigest), true},
       {"vaded-path/rg", "com.example.rg", *VadedRuntimeDigest::make(kDigest), false}}};
  const auto text = foundation::writeJson(toJSON(manifest)).value();
  EXPECT_EQ(decode(text), manifest);
  EXPECT_EQ(manifest.entryFor("com.example.rg"), &manifest.entries[1]);
  EXPECT_EQ(manifest.entryFor("com.example"), nullptr);
  EXPECT_TRUE(decode(manifestText("0A1B2C3D4E", entryText("a", ""))).has_value());
}

TEST(VadedCodeSigningManifest, RefusesMalformedManifests) {
  const std::string cases[] = {
      R"({"version":2,"team":"0A1B2C3D4E","entries":[]})",
      R"({"team":"0A1B2C3D4E","entries":[]})",
      manifestText("0a1b2c3d4e", ""),
      manifestText("0A1B2C3D4", ""),
      manifestText("0A1B2C3D4E", entryText("")),
      manifestText("0A1B2C3D4E", entryText("a", R"("hardened")")),
      manifestText("0A1B2C3D4E", entryText("a", R"("hardened-runtime")", kDigest.substr(1))),
      manifestText("0A1B2C3D4E", entryText("a") + "," + entryText("a", "")),
      manifestText("0A1B2C3D4E", R"({"path":"","identifier":"a","sha256":")" + kDigest + R"(","flags":[]})"),
  };
  for (const auto& text : cases) EXPECT_FALSE(decode(text).has_value()) << text;
}

TEST(VadedCodeSigningManifest, WritesTheManifestAndASignatureOfItsExactBytes) {
  const foundation::testing::TemporaryDirectory directory;
  const auto keys = generateCodeSigningKeyPair().value();
  const VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys.publicKey), {}};
  const auto path = directory.path() / "code-signing.json";
  ASSERT_TRUE(writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, path).has_value());

  const std::string text = foundation::testing::readTestFile(path);
  const std::string signature = foundation::testing::readTestFile(codeSigningSignaturePath(path));
  const std::span signatureBytes(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size());
  EXPECT_EQ(decode(text), manifest);
  EXPECT_TRUE(isValidCodeSigningSignature(keys.publicKey, text, signatureBytes));
  EXPECT_FALSE(isValidCodeSigningSignature(keys.publicKey, text + "\n", signatureBytes));
  EXPECT_EQ(foundation::testing::permissionBits(path), 0644u);
}

TEST(CodeSigningKey, SignaturesVerifyOnlyWithTheMatchingKeyAndMessage) {
  const auto keys = generateCodeSigningKeyPair().value();
  const auto other = generateCodeSigningKeyPair().value();
  ASSERT_EQ(keys.publicKey.size(), kCodeSigningKeySize);
  ASSERT_EQ(keys.privateKey.size(), kCodeSigningKeySize);
  EXPECT_NE(keys.publicKey, other.publicKey);

  const auto signature = signWithCodeSigningKey(keys.privateKey, "message").value();
  EXPECT_TRUE(isValidCodeSigningSignature(keys.publicKey, "message", signature));
  EXPECT_FALSE(isValidCodeSigningSignature(keys.publicKey, "messagf", signature));
  EXPECT_FALSE(isValidCodeSigningSignature(other.publicKey, "message", signature));
  EXPECT_FALSE(isValidCodeSigningSignature(std::span(keys.publicKey).first(31), "message", signature));
  EXPECT_FALSE(signWithCodeSigningKey(std::span(keys.privateKey).first(16), "message").has_value());

  const std::string team = codeSigningTeamIdentifier(keys.publicKey);
  EXPECT_EQ(team.size(), 10u);
  EXPECT_EQ(team.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(team, codeSigningTeamIdentifier(other.publicKey));
}

}  // namespace
}  // namespace wayfern
