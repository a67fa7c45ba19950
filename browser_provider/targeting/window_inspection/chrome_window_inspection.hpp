#pragma once
// The Chrome windows of one extension connection that match the turn's source window: windows.getAll
// through the connection, each window compared with the source's bounds (within 1 point after rounding),
// type and state, and where geometry cannot tell windows apart, the active tab's URL against the one the
// source's evidence vouches for. The caller's evidence object records every window's verdict on every
// way out.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "browser_provider/targeting/native_window/browser_native_chrome_window.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kInspectedWindowsMaximum = 64;
inline constexpr std::size_t kActiveTabsMaximum = 256;
inline constexpr std::size_t kActiveURLEvidenceBytes = 4096;

// One matching window of one connection.
struct BrowserTargetPreferenceCandidate {
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  std::int64_t windowID = 0;
  bool focused = false;
  std::int64_t geometryDistance = 0;
  bool retainedBindingUsed = false;  // set by target resolution for a candidate of a retained binding
};

// What the inspection asks of the connection: one extension call (the object of extensionCallParameters,
// sent as "connection.call"), and the service's normalisation of a window and of a tab.
struct BrowserChromeWindowInspectionCalls {
  using Result = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
  std::function<Result(const BrowserProgramJSONValue& callParameters)> callExtension;
  std::function<Result(const BrowserProgramJSONValue& window)> normalizeWindow;
  std::function<Result(const BrowserProgramJSONValue& tab, std::int64_t windowID, std::string_view operation)>
      normalizeTab;
};

// {"namespace", "method", "arguments": [argument], "resultContract": "required", "interruptMethods": [],
// "preserveConnectionOnResponseSilence": false}; no time-out.
BrowserProgramJSONValue extensionCallParameters(std::string_view apiNamespace, std::string_view method,
                                                foundation::JsonObject argument);

// The candidates in window order. `evidence` (an object) gains "windowQuery", "returnedWindowCount",
// "windows" and "matchedWindowCount".
std::expected<std::vector<BrowserTargetPreferenceCandidate>, BrowserProgramFailure> inspectChromeWindows(
    const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection,
    const BrowserChromeWindowInspectionCalls& calls, const BrowserNativeChromeWindow& source,
    foundation::JsonObject& evidence);

// The normalized tabs of the window whose "active" is true, in the order returned; at most 256 returned.
std::expected<std::vector<BrowserProgramJSONValue>, BrowserProgramFailure> queryActiveTabs(
    const BrowserChromeWindowInspectionCalls& calls, std::int64_t windowID);

}  // namespace browser_provider
