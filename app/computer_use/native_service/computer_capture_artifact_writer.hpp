#pragma once
// Writes every window capture to disk before it is answered, so the program and the vision model can
// name its images by path: one fresh folder per capture (a lowercase random UUID) below the capture
// root, one file per window ("window-<id>.png" or ".jpg", the encoded bytes unchanged). It remembers
// each folder for 300 seconds after its write and deletes expired ones at the start of the next write;
// at most 128 folders, 64 MiB a capture and 256 MiB in all are remembered.
//
// Captured screens are private: the capture root lies in the application's private temporary root,
// folders are made 0700 and checked by owner and mode, files are written 0600. An expired folder that
// cannot be removed stays remembered and refuses every write (`artifactCleanupFailed`) until it goes, so
// the remembered count and size always bound what is on disk; stale folders of earlier runs are swept
// at start-up, and the writer's own at shut-down.
//
// One writer serves the whole application. Each write runs whole, from pruning to remembering, on the
// blocking executor, one at a time, so its limit checks and its record are atomic with respect to
// other writes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class ComputerCaptureArtifactWriter {
 public:
  static constexpr std::size_t kRememberedArtifactLimit = 128;
  static constexpr std::uint64_t kCaptureByteLimit = 67'108'864;
  static constexpr std::uint64_t kRememberedByteLimit = 268'435'456;
  static constexpr auto kArtifactLifetime = std::chrono::seconds(300);

  // Removes a folder with everything in it; an error when anything stays.
  using FolderRemoval = std::function<std::error_code(const std::filesystem::path&)>;
  static std::error_code removeArtifactFolder(const std::filesystem::path& folder);

  // `captureRoot` is the "Captures" folder of the artefact root that `budget` guards.
  ComputerCaptureArtifactWriter(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                ComputerArtifactDiskBudgeting& budget, std::filesystem::path captureRoot,
                                FolderRemoval removeFolder = removeArtifactFolder);

  // A result whose execution is `execution` unchanged and whose paths name each window's file.
  boost::asio::awaitable<std::expected<ComputerCaptureResult, ComputerCaptureFailure>> write(
      ComputerCaptureExecution execution);

  // At start-up: removes the capture folders an earlier run left that are older than an artefact's
  // lifetime by their modification time, under the budget's lock. Gives the old folders that stayed.
  boost::asio::awaitable<std::vector<std::filesystem::path>> sweepStaleCaptures();

  // At shut-down: removes every folder this writer wrote and forgets them. Gives the folders that stayed.
  boost::asio::awaitable<std::vector<std::filesystem::path>> removeWrittenFolders();

  std::size_t rememberedArtifactCount() const;

 private:
  struct Artifact {
    std::filesystem::path directoryPath;
    std::uint64_t byteCount = 0;
    foundation::Clock::TimePoint expiresAt;
  };

  std::expected<ComputerCaptureResult, ComputerCaptureFailure> writeNow(ComputerCaptureExecution execution);
  // Removes the expired folders and forgets them; false, forgetting none, when one stays.
  bool prune(foundation::Clock::TimePoint now);
  std::expected<std::filesystem::path, ComputerCaptureFailure> makeCaptureFolder() const;
  std::expected<std::map<std::uint32_t, std::string>, ComputerCaptureFailure> writeWindows(
      const std::filesystem::path& folder, const ComputerCaptureExecution& execution);

  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  ComputerArtifactDiskBudgeting& budget_;
  std::filesystem::path captureRoot_;
  FolderRemoval removeFolder_;

  mutable std::mutex mutex_;  // held for a whole write
  std::vector<Artifact> artifacts_;  // in write order
};

}  // namespace wayfern
