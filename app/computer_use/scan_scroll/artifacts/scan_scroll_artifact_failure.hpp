#pragma once
// How a scan reports what went wrong writing its artefacts.
#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"

namespace wayfern {

ComputerScanScrollFailure scanScrollArtifactWriteFailed();

// A refusal of the disk budget: a failed file write as `artifactWriteFailed`, any other refusal as the
// capture failure of its case (busy as `artifactBudgetBusy`, and so on).
ComputerScanScrollFailure scanScrollFailureOfBudgetRefusal(const ComputerArtifactDiskBudgetFailure& failure);

}  // namespace wayfern
