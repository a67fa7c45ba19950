#pragma once
// The late answer of one deferred browser call, as the browser service hands it over once the wait it
// registered has ended: the request identifier of the worker's call and the call's value or failure.
#include <string>
#include <variant>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserProgramDeferredBrowserCompletion {
  std::string requestID;
  std::variant<BrowserProgramJSONValue, BrowserProgramFailure> result;
};

}  // namespace browser_provider
