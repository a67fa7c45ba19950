#pragma once
// For tests: the stand-in turn-source client run against a service, and the signed manifests that list
// it as our browser program provider, without the hardened flag, under another identifier, or not at all.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/browser_integration/turn_source/turn_source_peer_verification.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

inline std::string turnSourceClientProgram() { return foundation::testing::buildPath("STAND_IN_TURN_SOURCE_CLIENT"); }

enum class ClientListing { provider, notHardened, otherIdentifier, unlisted };

inline std::string_view listingName(ClientListing listing) {
  switch (listing) {
    case ClientListing::provider: return "provider";
    case ClientListing::notHardened: return "not hardened";
    case ClientListing::otherIdentifier: return "other identifier";
    case ClientListing::unlisted: return "unlisted";
  }
  return "";
}

// A manifest signed by a key made for the test, in which the client program is listed as `listing` says.
inline std::shared_ptr<const ExecutableIdentityCheck> clientIdentityCheck(const std::filesystem::path& directory,
                                                                          ClientListing listing) {
  const auto keys = generateCodeSigningKeyPair().value();
  const foundation::UniqueDescriptor client(::open(turnSourceClientProgram().c_str(), O_RDONLY | O_CLOEXEC));
  const auto digest = foundation::sha256HexOfOpenFile(client.get(), turnSourceClientProgram()).value();
  std::vector<VadedCodeSigningManifestEntry> entries;
  const auto entry = [&](std::string identifier, std::string sha256, bool hardened) {
    return VadedCodeSigningManifestEntry{"Contents/Helpers/turn-source-client", std::move(identifier),
                                         *VadedRuntimeDigest::make(std::move(sha256)), hardened};
  };
  switch (listing) {
    case ClientListing::provider:
      entries.push_back(entry(std::string(kBrowserProgramProviderIdentifier), digest, true));
      break;
    case ClientListing::notHardened:
      entries.push_back(entry(std::string(kBrowserProgramProviderIdentifier), digest, false));
      break;
    case ClientListing::otherIdentifier:
      entries.push_back(entry("ai.corvane.talvo.corvane-operator-native-host", digest, true));
      break;
    case ClientListing::unlisted:
      entries.push_back(entry(std::string(kBrowserProgramProviderIdentifier), foundation::sha256Hex("another"), true));
      break;
  }
  const auto manifest = directory / "code-signing.json";
  const VadedCodeSigningManifest signedManifest{codeSigningTeamIdentifier(keys.publicKey), std::move(entries)};
  if (!writeSignedVadedCodeSigningManifest(signedManifest, keys.privateKey, manifest)) {
    throw std::runtime_error("cannot sign the test manifest");
  }
  return std::make_shared<const ExecutableIdentityCheck>(keys.publicKey, manifest);
}

// Runs the client's steps against the socket with the host nonce; its output lines, each "frame <json>",
// "closed", "error <errno>" and last "received <bytes>".
inline std::vector<std::string> runTurnSourceClient(const std::string& socketPath, const std::string& hostNonce,
                                                    const std::vector<std::string>& steps,
                                                    std::vector<std::string> environment = {},
                                                    const std::vector<std::string>& prefix = {}) {
  environment.push_back("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET=" + socketPath);
  environment.push_back("CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE=" + hostNonce);
  auto arguments = prefix;
  std::string program = turnSourceClientProgram();
  if (!prefix.empty()) {
    arguments.erase(arguments.begin());
    arguments.push_back(program);
    program = prefix.front();
  }
  arguments.insert(arguments.end(), steps.begin(), steps.end());
  auto client = platform::ChildProcess::spawn(program, arguments, environment).value();
  foundation::testing::PipeReader output(client.standardOutput());
  std::vector<std::string> lines;
  while (auto line = output.readLine()) lines.push_back(std::move(*line));
  (void)client.waitForExit(foundation::testing::kWaitLimit);
  return lines;
}

}  // namespace wayfern::testing
