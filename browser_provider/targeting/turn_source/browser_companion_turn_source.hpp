#pragma once
// The window a user's turn came from, as the application's turn-source service reports it, and the
// answer of a turn-source reader: that window, or why there is none.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The Chrome window prepared for a companion activation.
struct BrowserPreparedChromeWindow {
  std::string browserInstanceID;
  std::string connectionID;
  std::int64_t windowID = 0;  // the browser's own window id
  std::uint32_t nativeWindowID = 0;
  std::int32_t processIdentifier = 0;
  std::uint64_t processStartSeconds = 0;
  std::uint64_t processStartMicroseconds = 0;
  std::string activationID;
  std::string registrationID;
  std::string runtimeGeneration;

  // The ten members: "browserInstanceId", "connectionId", "windowId", "nativeWindowId" (unsigned),
  // "processId", "processStartSeconds", "processStartMicroseconds", "activationId", "registrationId",
  // "runtimeGeneration".
  BrowserProgramJSONValue jsonValue() const;
  friend bool operator==(const BrowserPreparedChromeWindow&, const BrowserPreparedChromeWindow&) = default;
};

struct BrowserCompanionTurnSource {
  std::string sourceKind;  // "companionWindow", or "developmentWindowBinding"
  std::string activationID;
  std::uint32_t nativeWindowID = 0;
  std::int32_t processIdentifier = 0;
  std::string applicationDisplayName;
  std::string bundleIdentifier;
  std::optional<BrowserProgramJSONValue> chromeWindowEvidence;
  std::optional<BrowserPreparedChromeWindow> preparedBrowserWindow;
  std::optional<BrowserProgramJSONValue> connectionPreparation;
  friend bool operator==(const BrowserCompanionTurnSource&, const BrowserCompanionTurnSource&) = default;
};

struct BrowserTurnSourceContextResolution {
  struct Available {
    BrowserCompanionTurnSource source;
    friend bool operator==(const Available&, const Available&) = default;
  };
  struct Unavailable {
    std::string reason;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  std::variant<Available, Unavailable> value;
  friend bool operator==(const BrowserTurnSourceContextResolution&,
                         const BrowserTurnSourceContextResolution&) = default;
};

}  // namespace browser_provider
