#pragma once
// What every computer-use artefact writer shares: the fresh private folder a call writes into, and the
// capture failure a refusal of the disk budget reports.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"

namespace wayfern {

// Makes `categoryRoot` (a category folder of the artefact root) and the missing folders above it, trusts it
// and the artefact root only when both are private, then makes `categoryRoot`/`name` with mode 0700 (never an
// existing one) and checks it. Nothing when any of that fails; a new folder that fails its check is removed
// with `removeFolder`.
std::optional<std::filesystem::path> makePrivateArtifactFolder(
    const std::filesystem::path& categoryRoot, const std::string& name,
    const std::function<std::error_code(const std::filesystem::path&)>& removeFolder);

// busy, accountingUnavailable, capacityExceeded and insufficientDiskSpace as their artefact capture
// failures; a failed file write as `artifactWriteFailed` of `windowID`.
ComputerCaptureFailure captureFailureOfBudgetRefusal(const ComputerArtifactDiskBudgetFailure& failure,
                                                     std::uint32_t windowID);

}  // namespace wayfern
