#pragma once
// How worker mode fails: with a provider failure, which program entry reports as "worker:failed", or
// with a frame from the coordinator whose text the provider's JSON value refuses, which is no failure of
// the program and which entry reports as an unknown failure.
#include <expected>
#include <utility>
#include <variant>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

using BrowserProgramWorkerFailure = std::variant<BrowserProgramFailure, BrowserProgramJSONDecodeFailure>;

inline std::unexpected<BrowserProgramWorkerFailure> workerFailedWith(BrowserProgramFailure failure) {
  return std::unexpected(BrowserProgramWorkerFailure(std::move(failure)));
}

}  // namespace browser_provider
