#pragma once
// The kind of page operation a page session serves. Its name text is its identity (failures name it,
// `pageOperationFromName` reads it back exactly); it decides the default interrupt set of commands and
// how a cleanup failure after a successful operation is reported.
#include <optional>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

FOUNDATION_NAMED_ENUM(CorvaneZurireviPageOperation, inspect, visibleText, screenshot, contentExport,
                      youtubeTranscriptExport, wait, history, navigate, click, move, scroll, press, typeText, fill,
                      select, setChecked)

std::string_view pageOperationName(CorvaneZurireviPageOperation operation);
std::optional<CorvaneZurireviPageOperation> pageOperationFromName(std::string_view name);

// "history" through "setChecked": operations that may change the page.
bool isMutatingPageOperation(CorvaneZurireviPageOperation operation);

// The failure an operation that succeeded reports when a cleanup after it failed with `cleanupFailure`:
// the cleanup failure itself for reading operations and typing; for the input operations the
// operation's own failure kind (input may have reached the page), in a cleanup context.
BrowserProgramFailure detachFailure(CorvaneZurireviPageOperation operation, const BrowserProgramFailure& cleanupFailure);

// The stage text every cleanup context of a page session names.
inline constexpr std::string_view kPageSessionCleanupStage = "debuggerDetach";

}  // namespace browser_provider
