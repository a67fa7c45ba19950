#pragma once
// What a program is told when no verified connection reaches the turn's target: what is known about the
// local Chrome installation, what the provider repairs itself (its own native messaging registration and a
// bounded look for the exact target), what it never does (install, enable or configure the extension), and
// the next steps. The texts are read by a model, so they are part of the interface.
#include <string_view>

#include "browser_provider/targeting/installation/browser_chrome_installation_evidence.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The guidance for `installation`; `sourceScope` when the target is the turn's source Chrome, else the
// general target.
BrowserProgramJSONValue repairGuidanceJSON(const BrowserChromeInstallationEvidence& installation, bool sourceScope);

// `evidence` (a value that is no object counts as {}) with every general-scope guidance member for the
// default installation's `installation` that it lacks, and "targetScope" "general".
BrowserProgramJSONValue addGeneralRepairGuidance(BrowserProgramJSONValue evidence,
                                                 const BrowserChromeInstallationEvidence& installation);

// Copies into `result` every member of `guidance` (when an object) whose key it lacks.
void addMissingMembers(foundation::JsonObject& result, const BrowserProgramJSONValue& guidance);

// `reason` forwarded with {"stage", "source"} in its details: the source window exists but is not the
// accepted Chrome's, so the program must resolve it before going on.
BrowserProgramFailure forwardedSourceFailure(std::string_view reason, const BrowserProgramJSONValue& source,
                                             std::string_view stage);

}  // namespace browser_provider
