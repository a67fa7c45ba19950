#include "libs/code_identity/packaged_manifest_location.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

constexpr std::string_view kCopyFolderDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(PackagedManifestLocationTest, OnlyThePackagesHelpersAndThePreparedProviderCopyHaveAManifest) {
  const std::string digest(kCopyFolderDigest);
  const std::string prepared = "/home/p/.local/share/Corvane Talvo/Browser/Provider/" + digest;
  const struct {
    std::string executable;
    std::optional<std::string> manifest;
  } cases[] = {
      {"/opt/ct/Contents/Helpers/corvane-talvo-browser-lifecycle",
       "/opt/ct/Contents/Resources/CodeIdentity/runtime-manifest.json"},
      {prepared + "/corvane-talvo-browser-program-provider", prepared + "/CodeIdentity/runtime-manifest.json"},
      {"Contents/Helpers/relative", std::nullopt},
      {"/opt/ct/Contents/MacOS/corvane-talvo", std::nullopt},
      {"/opt/ct/Helpers/not-in-contents", std::nullopt},
      {"/usr/bin/node", std::nullopt},
      // The prepared folder is named by a whole lowercase SHA-256, under Browser/Provider.
      {"/home/p/Browser/Provider/" + digest.substr(1) + "/provider", std::nullopt},
      {"/home/p/Browser/Provider/" + std::string(64, 'A') + "/provider", std::nullopt},
      {"/home/p/Browser/Other/" + digest + "/provider", std::nullopt},
      {"/home/p/Elsewhere/Provider/" + digest + "/provider", std::nullopt},
  };
  for (const auto& each : cases) {
    const auto found = packagedManifestOfHelper(each.executable);
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, each.manifest) << each.executable;
  }
}

}  // namespace
}  // namespace wayfern
