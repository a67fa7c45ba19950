#pragma once
// "--companion-browser-preflight-v1": one companion turn source on standard input, one report on standard
// output. A preflight that ran reports with status 0, needsDiagnosis included (the application reads the
// reason); a failure's evidence or the input-invalid object ends with status 1. Only a report that cannot
// be printed at all reaches the entry, which says so on standard error.
#include "browser_provider/entry/browser_provider_composition.hpp"

namespace browser_provider {

BrowserProviderModes::ReportedOutcome runCompanionBrowserPreflight(const BrowserProviderComposition& composition,
                                                                   int input, int output);

// "--development-window-context-v1": the development builds' window-binding command over the X server of
// DISPLAY; its result is printed to `output`, "browserProgram.unknownFailure" to `error` when even that failed.
BrowserProviderModes::ReportedOutcome runDevelopmentWindowContextMode(const platform::Environment& environment,
                                                                      std::span<const std::string> arguments,
                                                                      int output, int error);

}  // namespace browser_provider
