#pragma once
// How a click step turns what went wrong beneath it into its own failure: a cancellation and an outcome
// already unknown pass as they are (so do the kinds the step names); any other failure keeps its contexts
// and has its innermost failure replaced by the step's, made from the stable code it replaces.
#include <functional>
#include <initializer_list>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

BrowserProgramFailure replacingClickStageFailure(
    const BrowserProgramFailure& failure, const std::function<BrowserProgramFailure(const std::string& code)>& stage,
    std::initializer_list<BrowserProgramFailure::Case> alsoPassing = {});

}  // namespace browser_provider
