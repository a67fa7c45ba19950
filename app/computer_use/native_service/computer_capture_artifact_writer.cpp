#include "app/computer_use/native_service/computer_capture_artifact_writer.hpp"

#include <algorithm>

#include "app/computer_use/native_service/computer_artifact_folder.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using CaptureCase = ComputerCaptureFailure::Case;

ComputerCaptureFailure captureFailure(CaptureCase kind, std::uint32_t windowID = 0, std::int64_t amount = 0) {
  return ComputerCaptureFailure::of(kind, windowID, amount);
}

std::string artifactFileName(const ComputerCapturedWindow& window) {
  const auto* extension = window.imageFormat == ComputerCaptureImageFormat::jpeg ? "jpg" : "png";
  return "window-" + std::to_string(window.windowID) + "." + extension;
}

}  // namespace

std::error_code ComputerCaptureArtifactWriter::removeArtifactFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);  // never follows symbolic links
  return error;
}

ComputerCaptureArtifactWriter::ComputerCaptureArtifactWriter(foundation::Clock& clock,
                                                             foundation::BlockingExecutor& blocking,
                                                             ComputerArtifactDiskBudgeting& budget,
                                                             std::filesystem::path captureRoot,
                                                             FolderRemoval removeFolder)
    : clock_(clock),
      blocking_(blocking),
      budget_(budget),
      captureRoot_(std::move(captureRoot)),
      removeFolder_(std::move(removeFolder)) {}

boost::asio::awaitable<std::expected<ComputerCaptureResult, ComputerCaptureFailure>> ComputerCaptureArtifactWriter::write(
    ComputerCaptureExecution execution) {
  // The writer lives as long as the application, beyond every call it serves.
  auto writing = blocking_.run([this, execution = std::move(execution)]() mutable { return writeNow(std::move(execution)); });
  co_return co_await std::move(writing);
}

std::size_t ComputerCaptureArtifactWriter::rememberedArtifactCount() const {
  std::lock_guard lock(mutex_);
  return artifacts_.size();
}

bool ComputerCaptureArtifactWriter::prune(foundation::Clock::TimePoint now) {
  const auto expired = [&](const Artifact& artifact) { return artifact.expiresAt <= now; };
  for (const auto& artifact : artifacts_) {
    // A folder that stays is still counted, and keeps the folders removed before it listed until it goes.
    if (expired(artifact) && removeFolder_(artifact.directoryPath)) return false;
  }
  std::erase_if(artifacts_, expired);
  return true;
}

std::expected<std::filesystem::path, ComputerCaptureFailure> ComputerCaptureArtifactWriter::makeCaptureFolder() const {
  auto folder = makePrivateArtifactFolder(captureRoot_, foundation::Uuid::random().lowercaseText(), removeFolder_);
  if (!folder) return std::unexpected(captureFailure(CaptureCase::artifactDirectoryUnavailable));
  return std::move(*folder);
}

std::expected<std::map<std::uint32_t, std::string>, ComputerCaptureFailure> ComputerCaptureArtifactWriter::writeWindows(
    const std::filesystem::path& folder, const ComputerCaptureExecution& execution) {
  std::map<std::uint32_t, std::string> paths;
  std::vector<const ComputerCapturedWindow*> windows{&execution.target};
  for (const auto& window : execution.relatedWindows) windows.push_back(&window);
  for (const auto* window : windows) {
    const auto file = (folder / artifactFileName(*window)).lexically_normal();
    if (auto admitted = budget_.admit(window->pngData, file); !admitted) {
      const auto failure = captureFailureOfBudgetRefusal(admitted.error(), window->windowID);
      if (removeFolder_(folder)) return std::unexpected(captureFailure(CaptureCase::artifactCleanupFailed));
      return std::unexpected(failure);
    }
    paths[window->windowID] = file.string();
  }
  return paths;
}

std::expected<ComputerCaptureResult, ComputerCaptureFailure> ComputerCaptureArtifactWriter::writeNow(
    ComputerCaptureExecution execution) {
  std::lock_guard lock(mutex_);
  if (!prune(clock_.now())) return std::unexpected(captureFailure(CaptureCase::artifactCleanupFailed));
  if (artifacts_.size() >= kRememberedArtifactLimit) {
    return std::unexpected(captureFailure(CaptureCase::captureArtifactCapacityExceeded));
  }
  const auto bytes = execution.encodedImageByteCount();
  if (bytes > kCaptureByteLimit) {
    return std::unexpected(captureFailure(CaptureCase::captureArtifactByteLimitExceeded, 0, static_cast<std::int64_t>(bytes)));
  }
  std::uint64_t remembered = 0;
  for (const auto& artifact : artifacts_) remembered += artifact.byteCount;
  if (!artifacts_.empty() && remembered + bytes > kRememberedByteLimit) {
    return std::unexpected(captureFailure(CaptureCase::captureArtifactCapacityExceeded));
  }
  const auto folder = makeCaptureFolder();
  if (!folder) return std::unexpected(folder.error());
  auto paths = writeWindows(*folder, execution);
  if (!paths) return std::unexpected(paths.error());
  artifacts_.push_back(Artifact{*folder, bytes, clock_.now() + kArtifactLifetime});
  return ComputerCaptureResult{std::move(execution), std::move(*paths)};
}

boost::asio::awaitable<std::vector<std::filesystem::path>> ComputerCaptureArtifactWriter::sweepStaleCaptures() {
  auto sweeping = blocking_.run([this] {
    std::lock_guard lock(mutex_);
    return sweepArtifactFolders(budget_, captureRoot_, std::filesystem::file_time_type::clock::now() - kArtifactLifetime,
                                removeFolder_);
  });
  co_return co_await std::move(sweeping);
}

boost::asio::awaitable<std::vector<std::filesystem::path>> ComputerCaptureArtifactWriter::removeWrittenFolders() {
  auto removing = blocking_.run([this] {
    std::lock_guard lock(mutex_);
    std::vector<std::filesystem::path> stayed;
    for (auto& artifact : artifacts_) {
      if (removeFolder_(artifact.directoryPath)) stayed.push_back(std::move(artifact.directoryPath));
    }
    artifacts_.clear();
    return stayed;
  });
  co_return co_await std::move(removing);
}

}  // namespace wayfern
