#pragma once
// For tests: an identity check whose signed manifest lists programs under the identifiers a test picks,
// with a key made for the test, so a peer check judges real running executables.
#include <fcntl.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace browser_provider::turn_source_fixtures {

struct ListedProgram {
  std::filesystem::path executable;
  std::string identifier;
  bool hardened = true;
};

struct SignedProgramIdentity {
  wayfern::CodeSigningKeyPair keys;
  std::filesystem::path manifest;
  std::shared_ptr<const wayfern::ExecutableIdentityCheck> check;
};

inline std::string sha256OfProgram(const std::filesystem::path& program) {
  const foundation::UniqueDescriptor file(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  return foundation::sha256HexOfOpenFile(file.get(), program.string()).value();
}

// The manifest is written to `directory`/code-signing.json.
inline SignedProgramIdentity signProgramIdentity(const std::filesystem::path& directory,
                                                 const std::vector<ListedProgram>& programs) {
  auto keys = wayfern::generateCodeSigningKeyPair().value();
  wayfern::VadedCodeSigningManifest manifest{wayfern::codeSigningTeamIdentifier(keys.publicKey), {}};
  int index = 0;
  for (const auto& program : programs) {
    manifest.entries.push_back({"Contents/Helpers/program-" + std::to_string(index++), program.identifier,
                                *wayfern::VadedRuntimeDigest::make(sha256OfProgram(program.executable)),
                                program.hardened});
  }
  const auto path = directory / "code-signing.json";
  if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, path)) {
    throw std::runtime_error("cannot sign the test manifest");
  }
  auto check = std::make_shared<const wayfern::ExecutableIdentityCheck>(keys.publicKey, path);
  return {std::move(keys), path, std::move(check)};
}

}  // namespace browser_provider::turn_source_fixtures
