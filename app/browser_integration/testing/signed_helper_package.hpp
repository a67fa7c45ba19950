#pragma once
// For tests: an application package in a temporary directory whose helpers are copies of a small real ELF
// program, and a code-signing manifest, signed by a key made for the test, that lists each helper under
// its identifier (with or without the hardened-runtime flag).
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_architectures.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern::testing {

class SignedHelperPackage {
 public:
  // Any small executable of this machine's architecture serves: its bytes only need a digest and a header.
  static constexpr const char* kProgram = "/bin/true";

  SignedHelperPackage() : keys_(generateCodeSigningKeyPair().value()) {}

  // Copies the program to Contents/Helpers/<fileName> and lists it.
  std::filesystem::path addHelper(const std::string& fileName, const std::string& identifier) {
    const auto path = helper(fileName);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(kProgram, path);
    list(identifier, foundation::testing::readTestFile(path), true);
    return path;
  }

  // Lists `bytes` under `identifier` (replacing what it listed before) and signs the manifest again.
  void list(const std::string& identifier, const std::string& bytes, bool hardened) {
    entries_[identifier] = {foundation::sha256Hex(bytes), hardened};
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    for (const auto& [listed, entry] : entries_)
      manifest.entries.push_back({"Contents/Helpers/" + listed, listed, *VadedRuntimeDigest::make(entry.first),
                                  entry.second});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath()))
      throw std::runtime_error("cannot sign the test manifest");
  }

  const std::filesystem::path& root() const { return directory_.path(); }
  std::filesystem::path package() const { return root() / "Corvane Talvo"; }
  std::filesystem::path helper(const std::string& fileName) const { return package() / "Contents/Helpers" / fileName; }
  std::filesystem::path manifestPath() const { return root() / "code-signing.json"; }
  const std::vector<std::uint8_t>& publicKey() const { return keys_.publicKey; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const {
    return std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath());
  }
  static std::string digestOf(const std::filesystem::path& file) {
    return foundation::sha256Hex(foundation::testing::readTestFile(file));
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  std::map<std::string, std::pair<std::string, bool>> entries_;  // identifier: digest, hardened
};

// An ELF file's bytes with e_machine naming the supported architecture this program is not built for.
inline std::string withOtherArchitecture(std::string bytes) {
  const std::uint16_t other = kThisProgramArchitecture == ExecutableArchitecture::x86_64 ? 183 : 62;
  bytes[18] = static_cast<char>(other & 0xFF);
  bytes[19] = static_cast<char>(other >> 8);
  return bytes;
}

}  // namespace wayfern::testing
