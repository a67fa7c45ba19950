#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_failure.hpp"

#include "app/computer_use/native_service/computer_artifact_folder.hpp"

namespace wayfern {

ComputerScanScrollFailure scanScrollArtifactWriteFailed() {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::artifactWriteFailed;
  return failure;
}

ComputerScanScrollFailure scanScrollFailureOfBudgetRefusal(const ComputerArtifactDiskBudgetFailure& refusal) {
  if (refusal.kind == ComputerArtifactDiskBudgetFailure::Case::writeFailed) return scanScrollArtifactWriteFailed();
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::capture;
  failure.capture = captureFailureOfBudgetRefusal(refusal, 0);
  return failure;
}

}  // namespace wayfern
