#pragma once
// How the tab calls replace failures: only the innermost failure of a chain, and never a cancellation
// or an outcome already reported unknown.
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

bool keepsInnermostFailure(const BrowserProgramFailure& failure);

// The extension's API error at the heart of `failure`, if that is what it is.
const ZurireviErrorPayload* zurireviErrorIn(const BrowserProgramFailure& failure);

}  // namespace browser_provider
