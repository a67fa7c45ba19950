#include "app/computer_use/native_service/computer_artifact_folder.hpp"

#include <sys/stat.h>

#include "platform/private_directory.hpp"

namespace wayfern {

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
