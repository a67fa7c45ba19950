#pragma once
// What every computer-use artefact writer shares: the fresh private folder a call writes into, the sweep
// of the folders earlier runs left, and the capture failure a refusal of the disk budget reports.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

// Removes with `removeFolder` every folder directly below `categoryRoot` (a category folder of the root
// `budget` guards) in which nothing changed since `changedBefore`: neither it nor a folder within it was
// modified later. Each folder is looked at and removed under the budget's lock, so no writer of any
// process writes into it meanwhile. Links and files are left alone. Gives the old folders that stayed:
// the lock was held, the folder could not be examined, or its removal failed.
std::vector<std::filesystem::path> sweepArtifactFolders(
    ComputerArtifactDiskBudgeting& budget, const std::filesystem::path& categoryRoot,
    std::filesystem::file_time_type changedBefore,
    const std::function<std::error_code(const std::filesystem::path&)>& removeFolder);

// busy, accountingUnavailable, capacityExceeded and insufficientDiskSpace as their artefact capture
// failures; a failed file write as `artifactWriteFailed` of `windowID`.
ComputerCaptureFailure captureFailureOfBudgetRefusal(const ComputerArtifactDiskBudgetFailure& failure,
                                                     std::uint32_t windowID);

}  // namespace wayfern
