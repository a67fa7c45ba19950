#pragma once
// Windows and tabs as the extension's APIs return them, checked member by member against fixed kinds,
// ranges and byte limits and rebuilt into fresh objects with a fixed set of members; everything else
// the browser sent is dropped. A violation is an invalid response naming the API method (or
// "browser.metadata" for a text member) and the rule broken.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct NormalizedWindow {
  std::int64_t identifier = 0;
  BrowserProgramJSONValue value;
};

struct NormalizedTab {
  std::int64_t identifier = 0;
  std::int64_t windowID = 0;
  std::int64_t index = 0;
  BrowserProgramJSONValue value;
};

// One element of a "windows.getAll" result.
std::expected<NormalizedWindow, BrowserProgramFailure> normalizeWindowMetadata(const foundation::Json& element);

// One tab as `apiMethod` ("tabs.query", "tabs.get", "tabs.create") returned it; `expectedWindowID`, when
// given, is the window the tab must be in.
std::expected<NormalizedTab, BrowserProgramFailure> normalizeTabMetadata(const foundation::Json& element,
                                                                         std::optional<std::int64_t> expectedWindowID,
                                                                         std::string_view apiMethod);

// A JSON integer within [minimum, maximum] as a signed integer, whichever integer case holds it.
std::optional<std::int64_t> integerWithin(const foundation::Json* value, std::int64_t minimum, std::int64_t maximum);

}  // namespace browser_provider
