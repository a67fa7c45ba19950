#include "browser_provider/targeting/window_inspection/chrome_window_inspection.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "browser_provider/targeting/window_inspection/chrome_window_geometry.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

constexpr std::array<std::string_view, 5> kAcceptedStates{"normal", "minimized", "maximized", "fullscreen",
                                                          "locked-fullscreen"};

std::optional<std::string_view> stringMember(const BrowserProgramJSONValue& value, std::string_view name) {
  const auto* text = value.findString(name);
  if (text == nullptr) return std::nullopt;
  return *text;
}

BrowserProgramJSONValue activeTabsQuery(std::int64_t windowID) {
  return extensionCallParameters("tabs", "query", {{"windowId", windowID}, {"active", true}});
}

// The first `limit` bytes of a URL, an incomplete last character as U+FFFD.
std::string cutURL(const std::string& url) {
  if (url.size() <= kActiveURLEvidenceBytes) return url;
  return foundation::text::replacingInvalidUTF8(std::string_view(url).substr(0, kActiveURLEvidenceBytes));
}

class WindowInspection {
 public:
  WindowInspection(const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection,
                   const BrowserChromeWindowInspectionCalls& calls, const BrowserNativeChromeWindow& source,
                   foundation::JsonObject& evidence)
      : connection_(connection), calls_(calls), source_(source), evidence_(evidence) {}

  std::expected<std::vector<BrowserTargetPreferenceCandidate>, BrowserProgramFailure> run() {
    evidence_["windowQuery"] = "started";
    auto windows = calls_.callExtension(extensionCallParameters("windows", "getAll", {{"populate", false}}));
    if (!windows) return fail(std::move(windows.error()));
    const auto* list = windows->ifArray();
    if (list == nullptr)
      return fail(BrowserProgramFailure::zurireviResponseInvalid("windows.getAll", "result-not-array"));
    evidence_["windowQuery"] = "succeeded";
    evidence_["returnedWindowCount"] = static_cast<std::uint64_t>(list->size());
    if (list->size() > kInspectedWindowsMaximum) {
      return fail(
          BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserWindows, kInspectedWindowsMaximum));
    }
    for (const auto& entry : *list) {
      if (auto inspected = inspect(entry); !inspected) return fail(std::move(inspected.error()));
    }
    record();
    return std::move(candidates_);
  }

 private:
  std::expected<void, BrowserProgramFailure> inspect(const foundation::Json& entry) {
    auto normalized = calls_.normalizeWindow(BrowserProgramJSONValue(entry));
    if (!normalized) return std::unexpected(std::move(normalized.error()));
    foundation::JsonObject window =
        normalized->ifObject() != nullptr ? *normalized->ifObject() : foundation::JsonObject{};
    window["matchReason"] = "notEvaluated";
    windows_.emplace_back(window);
    const auto bounds = chromeWindowBounds(*normalized);
    const auto distance = bounds ? maximumGeometryDifference(*bounds, source_.browserBounds) : std::nullopt;
    if (!distance) return conclude(std::move(window), "windowGeometryUnavailable");
    window["geometryDistance"] = *distance;
    const auto type = stringMember(*normalized, "type");
    const auto state = stringMember(*normalized, "state");
    const bool supported =
        type == "normal" && state && std::ranges::find(kAcceptedStates, *state) != kAcceptedStates.end();
    if (!supported) return conclude(std::move(window), "windowTypeOrStateUnsupported");
    if (*distance >= 2) return conclude(std::move(window), "geometryMismatch");
    const auto* focusedMember = normalized->find("focused");
    const bool focused = focusedMember != nullptr && focusedMember->ifBool() != nullptr && *focusedMember->ifBool();
    const auto* windowID = normalized->find("windowId");
    const std::int64_t id = windowID != nullptr && windowID->ifInteger() != nullptr ? *windowID->ifInteger() : 0;
    if (source_.requiresContentMatch) {
      if (!source_.uniqueURL) {
        return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("browser.targetPreference.get",
                                                                              "sourceWindowContentMappingAmbiguous"));
      }
      auto reason = matchActiveTab(window, id);
      if (!reason) return std::unexpected(std::move(reason.error()));
      if (!reason->empty()) return conclude(std::move(window), *reason);
    }
    window["matchReason"] = "matched";
    windows_.back() = std::move(window);
    candidates_.push_back({connection_, id, focused, *distance, false});
    return {};
  }

  // Empty when the one active tab shows the unique URL, else the reason it does not.
  std::expected<std::string, BrowserProgramFailure> matchActiveTab(foundation::JsonObject& window, std::int64_t id) {
    window["activeTabQuery"] = "started";
    windows_.back() = window;
    auto tabs = calls_.callExtension(activeTabsQuery(id));
    if (!tabs) return std::unexpected(std::move(tabs.error()));
    const auto* list = tabs->ifArray();
    if (list == nullptr)
      return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.query", "result-not-array"));
    window["activeTabQuery"] = "succeeded";
    window["activeTabCount"] = static_cast<std::uint64_t>(list->size());
    const auto* url = list->empty() ? nullptr : list->front().findString("url");
    if (url != nullptr) {
      window["activeURL"] = cutURL(*url);
      window["activeURLTruncated"] = url->size() > kActiveURLEvidenceBytes;
    }
    if (list->size() != 1) return std::string("activeTabCountNotOne");
    if (url == nullptr || *url != *source_.uniqueURL) return std::string("activeURLMismatch");
    return std::string();
  }

  std::expected<void, BrowserProgramFailure> conclude(foundation::JsonObject window, std::string_view reason) {
    window["matchReason"] = std::string(reason);
    windows_.back() = std::move(window);
    return {};
  }

  void record() {
    evidence_["windows"] = foundation::JsonArray(windows_.begin(), windows_.end());
    evidence_["matchedWindowCount"] = static_cast<std::uint64_t>(candidates_.size());
  }

  std::unexpected<BrowserProgramFailure> fail(BrowserProgramFailure failure) {
    record();
    return std::unexpected(std::move(failure));
  }

  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection_;
  const BrowserChromeWindowInspectionCalls& calls_;
  const BrowserNativeChromeWindow& source_;
  foundation::JsonObject& evidence_;
  std::vector<foundation::Json> windows_;
  std::vector<BrowserTargetPreferenceCandidate> candidates_;
};

}  // namespace

BrowserProgramJSONValue extensionCallParameters(std::string_view apiNamespace, std::string_view method,
                                                foundation::JsonObject argument) {
  return foundation::Json(foundation::JsonObject{{"namespace", apiNamespace},
                                                 {"method", method},
                                                 {"arguments", foundation::JsonArray{std::move(argument)}},
                                                 {"resultContract", "required"},
                                                 {"interruptMethods", foundation::JsonArray{}},
                                                 {"preserveConnectionOnResponseSilence", false}});
}

std::expected<std::vector<BrowserTargetPreferenceCandidate>, BrowserProgramFailure> inspectChromeWindows(
    const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection,
    const BrowserChromeWindowInspectionCalls& calls, const BrowserNativeChromeWindow& source,
    foundation::JsonObject& evidence) {
  return WindowInspection(connection, calls, source, evidence).run();
}

std::expected<std::vector<BrowserProgramJSONValue>, BrowserProgramFailure> queryActiveTabs(
    const BrowserChromeWindowInspectionCalls& calls, std::int64_t windowID) {
  auto tabs = calls.callExtension(activeTabsQuery(windowID));
  if (!tabs) return std::unexpected(std::move(tabs.error()));
  const auto* list = tabs->ifArray();
  if (list == nullptr)
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.query", "result-not-array"));
  if (list->size() > kActiveTabsMaximum) {
    return std::unexpected(
        BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserTabs, kActiveTabsMaximum));
  }
  std::vector<BrowserProgramJSONValue> active;
  for (const auto& entry : *list) {
    auto tab = calls.normalizeTab(BrowserProgramJSONValue(entry), windowID, "tabs.query");
    if (!tab) return std::unexpected(std::move(tab.error()));
    const auto* flag = tab->find("active");
    if (flag != nullptr && flag->ifBool() != nullptr && *flag->ifBool()) active.push_back(std::move(*tab));
  }
  return active;
}

}  // namespace browser_provider
