#include "app/feedback_telemetry/updates/update_archive.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <system_error>
#include <vector>

#include "foundation/text/base64.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace fs = std::filesystem;
namespace {

constexpr auto kUnpackTimeLimit = std::chrono::minutes(5);

UpdateEngineError rejected(std::string message) {
  return UpdateEngineError::of(UpdateEngineError::kArchiveRejected, std::move(message));
}

UpdateEngineError unpackFailed(const fs::path& staged, std::string message) {
  std::error_code ignored;
  fs::remove_all(staged, ignored);
  return UpdateEngineError::of(UpdateEngineError::kUnpackFailed, std::move(message));
}

}  // namespace

std::optional<std::uint64_t> updateArchiveLength(const std::optional<std::string>& lengthText, std::uint64_t maximum) {
  if (!lengthText || lengthText->empty()) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(lengthText->data(), lengthText->data() + lengthText->size(), length);
  if (error != std::errc{} || end != lengthText->data() + lengthText->size() || length == 0 || length > maximum)
    return std::nullopt;
  return length;
}

std::expected<void, UpdateEngineError> verifyUpdateArchive(std::string_view archive, std::uint64_t expectedLength,
                                                           std::string_view signatureBase64,
                                                           std::span<const std::uint8_t> publicKey) {
  if (archive.size() != expectedLength)
    return std::unexpected(rejected("The update archive has " + std::to_string(archive.size()) + " bytes, not the " +
                                    std::to_string(expectedLength) + " the feed names."));
  const auto signature = foundation::base64Decode(signatureBase64);
  if (!signature) return std::unexpected(rejected("The update archive's signature is not Base64."));
  const std::span<const std::uint8_t> signatureBytes(reinterpret_cast<const std::uint8_t*>(signature->data()),
                                                     signature->size());
  if (!isValidCodeSigningSignature(publicKey, archive, signatureBytes))
    return std::unexpected(rejected("The update archive's signature could not be verified."));
  return {};
}

std::expected<void, UpdateEngineError> unpackUpdateArchive(const fs::path& archive, const fs::path& staged) {
  std::error_code error;
  fs::remove_all(staged, error);
  if (!fs::create_directory(staged, error) || error)
    return std::unexpected(
        unpackFailed(staged, "The staging folder " + staged.string() + " could not be made: " + error.message() + "."));
  auto tar = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/tar"),
                                           {"--extract", "--gzip", "--file", archive.string(), "--directory",
                                            staged.string(), "--no-same-owner", "--delay-directory-restore"},
                                           {"PATH=/usr/bin:/bin", "LC_ALL=C"}, platform::ProcessGroup::own,
                                           platform::StandardErrorTarget::nullDevice);
  if (!tar) return std::unexpected(unpackFailed(staged, "tar could not be started: " + tar.error().describe()));
  tar->closeStandardInput();
  tar->closeStandardOutput();
  const auto ended = tar->waitForExit(kUnpackTimeLimit);
  if (!ended || !*ended) {
    (void)tar->sendSignal(SIGKILL);
    (void)tar->waitForExit(std::chrono::seconds(5));
    return std::unexpected(unpackFailed(staged, "tar did not finish unpacking the update archive."));
  }
  if ((*ended)->kind != platform::ChildTermination::Kind::exited || (*ended)->status != 0)
    return std::unexpected(unpackFailed(
        staged, "tar could not unpack the update archive (status " + std::to_string((*ended)->status) + ")."));
  return {};
}

}  // namespace wayfern
