#pragma once
// A thread bound by hand to a native window (development builds only): one JSON file per thread in the
// folder CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY names, and the failures of its tools.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserDevelopmentWindowBinding {
  std::int64_t version = 1;
  std::string kind = "developmentWindowBinding";
  std::string threadID;  // as typed; the file is named by its lower-case UUID
  std::string activationID;
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  double processLaunchTime = 0;  // compared exactly, so written in a form that reads back bit for bit
  std::string bundleIdentifier;
  std::string applicationDisplayName;
  friend bool operator==(const BrowserDevelopmentWindowBinding&, const BrowserDevelopmentWindowBinding&) = default;
};

// `code` is one of the "developmentWindowBinding." codes.
struct BrowserDevelopmentWindowContextFailure {
  std::string code;
  static BrowserDevelopmentWindowContextFailure of(std::string_view name) {
    return {"developmentWindowBinding." + std::string(name)};
  }
  friend bool operator==(const BrowserDevelopmentWindowContextFailure&,
                         const BrowserDevelopmentWindowContextFailure&) = default;
};

// The nine members.
foundation::JsonObject bindingJSON(const BrowserDevelopmentWindowBinding& binding);

// Exactly the nine members, each of its type and range (a wrong type or an out-of-range number is
// "developmentWindowBinding.invalid": no code of its own), then the rules of a stored binding for
// `requestedThreadID`, each "schemaInvalid".
std::expected<BrowserDevelopmentWindowBinding, BrowserDevelopmentWindowContextFailure> decodeStoredBinding(
    const foundation::Json& value, std::string_view requestedThreadID);

}  // namespace browser_provider
