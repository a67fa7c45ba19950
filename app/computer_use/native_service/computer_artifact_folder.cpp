#include "app/computer_use/native_service/computer_artifact_folder.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

// The latest modification of the folder and of the folders within it; nothing when it cannot be read
// whole within the budget's entry limit.
std::optional<std::filesystem::file_time_type> lastChangeBelow(const std::filesystem::path& folder) {
  std::error_code error;
  auto latest = std::filesystem::last_write_time(folder, error);
  if (error) return std::nullopt;
  std::filesystem::recursive_directory_iterator entries(folder, std::filesystem::directory_options::none, error);
  if (error) return std::nullopt;
  std::size_t count = 0;
  for (auto entry = entries; entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    if (error || ++count > ComputerArtifactFolderDiskBudget::kEntryLimit) return std::nullopt;
    if (entry->symlink_status(error).type() != std::filesystem::file_type::directory) continue;
    const auto modified = std::filesystem::last_write_time(entry->path(), error);
    if (error) return std::nullopt;
    latest = std::max(latest, modified);
  }
  if (error) return std::nullopt;
  return latest;
}

}  // namespace

std::optional<std::filesystem::path> makePrivateArtifactFolder(
    const std::filesystem::path& categoryRoot, const std::string& name,
    const std::function<std::error_code(const std::filesystem::path&)>& removeFolder) {
  if (!platform::createMissingDirectories(categoryRoot) || !platform::verifyPrivateDirectory(categoryRoot.parent_path()) ||
      !platform::verifyPrivateDirectory(categoryRoot)) {
    return std::nullopt;
  }
  auto folder = categoryRoot / name;
  if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
  if (!platform::verifyPrivateDirectory(folder)) {
    removeFolder(folder);
    return std::nullopt;
  }
  return folder;
}

std::vector<std::filesystem::path> sweepArtifactFolders(
    ComputerArtifactDiskBudgeting& budget, const std::filesystem::path& categoryRoot,
    std::filesystem::file_time_type changedBefore,
    const std::function<std::error_code(const std::filesystem::path&)>& removeFolder) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(categoryRoot, error)) {
    std::error_code entryError;
    if (entry.symlink_status(entryError).type() == std::filesystem::file_type::directory) folders.push_back(entry.path());
  }
  std::vector<std::filesystem::path> stayed;
  for (const auto& folder : folders) {
    bool old = false;
    bool removed = false;
    const auto swept = budget.whileLocked([&] {
      const auto changed = lastChangeBelow(folder);
      old = !changed || *changed < changedBefore;
      removed = changed && old && !removeFolder(folder);
    });
    if (!swept || (old && !removed)) stayed.push_back(folder);
  }
  return stayed;
}

ComputerCaptureFailure captureFailureOfBudgetRefusal(const ComputerArtifactDiskBudgetFailure& failure,
                                                     std::uint32_t windowID) {
  using CaptureCase = ComputerCaptureFailure::Case;
  switch (failure.kind) {
    case ComputerArtifactDiskBudgetFailure::Case::busy: return ComputerCaptureFailure::of(CaptureCase::artifactBudgetBusy);
    case ComputerArtifactDiskBudgetFailure::Case::accountingUnavailable:
      return ComputerCaptureFailure::of(CaptureCase::artifactAccountingUnavailable);
    case ComputerArtifactDiskBudgetFailure::Case::capacityExceeded:
      return ComputerCaptureFailure::of(CaptureCase::captureArtifactCapacityExceeded);
    case ComputerArtifactDiskBudgetFailure::Case::insufficientDiskSpace:
      return ComputerCaptureFailure::of(CaptureCase::artifactDiskSpaceInsufficient);
    case ComputerArtifactDiskBudgetFailure::Case::writeFailed: break;
  }
  return ComputerCaptureFailure::of(CaptureCase::artifactWriteFailed, windowID);
}

}  // namespace wayfern
