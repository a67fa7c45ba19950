#include "browser_provider/targeting/window_inspection/chrome_window_inspection.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace browser_provider {
namespace {

// The extension's answers by method; the normalisations pass windows and tabs through. The broker's
// "connection.call" is not built yet, so the calls are scripted here.
struct ScriptedExtension {
  std::map<std::string, BrowserChromeWindowInspectionCalls::Result> answers;
  std::vector<BrowserProgramJSONValue> sent;

  BrowserChromeWindowInspectionCalls calls() {
    return {[this](const BrowserProgramJSONValue& parameters) {
              sent.push_back(parameters);
              return answers.at(*parameters.findString("namespace") + "." + *parameters.findString("method"));
            },
            [](const BrowserProgramJSONValue& window) -> BrowserChromeWindowInspectionCalls::Result {
              if (window.find("left") != nullptr && window.find("left")->ifNumber() != nullptr) {
                return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("windows.getAll", "left"));
              }
              return window;
            },
            [](const BrowserProgramJSONValue& tab, std::int64_t, std::string_view) { return tab; }};
  }
};

foundation::Json chromeWindow(std::int64_t id, std::int64_t left, const char* type = "normal",
                              const char* state = "normal") {
  return foundation::JsonObject{{"windowId", id}, {"focused", id == 2}, {"type", type},  {"state", state},
                                {"left", left},   {"top", 25},          {"width", 1512}, {"height", 920}};
}

constexpr platform::DesktopRect kInspectedFrame{0, 25, 1512, 920};
const BrowserNativeChromeWindow kSourceAlone{kInspectedFrame, kInspectedFrame, "googleDeveloperID", false,
                                             std::nullopt};

std::vector<std::string> reasonsOf(const foundation::JsonObject& evidence) {
  std::vector<std::string> reasons;
  for (const auto& window : *evidence.at("windows").ifArray()) reasons.push_back(*window.findString("matchReason"));
  return reasons;
}

TEST(ChromeWindowInspection, MatchesWindowsByGeometryTypeAndState) {
  ScriptedExtension extension;
  foundation::JsonObject minimizedFar = *chromeWindow(6, 2, "normal", "minimized").ifObject();
  foundation::JsonObject noState = *chromeWindow(5, 0).ifObject();
  noState.erase("state");
  extension.answers["windows.getAll"] = BrowserProgramJSONValue(foundation::JsonArray{
      chromeWindow(1, 1, "normal", "minimized"), chromeWindow(2, 0), chromeWindow(3, 0, "popup"), noState, minimizedFar,
      foundation::JsonObject{{"windowId", 7}, {"left", 0}, {"top", 0}, {"width", 0}, {"height", 9}}});
  foundation::JsonObject evidence;
  const auto candidates = inspectChromeWindows(nullptr, extension.calls(), kSourceAlone, evidence);
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 2u);
  EXPECT_EQ((*candidates)[0].windowID, 1);
  EXPECT_EQ((*candidates)[0].geometryDistance, 1);
  EXPECT_TRUE((*candidates)[1].focused);
  EXPECT_EQ(reasonsOf(evidence), (std::vector<std::string>{"matched", "matched", "windowTypeOrStateUnsupported",
                                                           "windowTypeOrStateUnsupported", "geometryMismatch",
                                                           "windowGeometryUnavailable"}));
  EXPECT_EQ(evidence.at("windowQuery"), foundation::Json("succeeded"));
  EXPECT_EQ(evidence.at("returnedWindowCount"), foundation::Json(6u));
  EXPECT_EQ(evidence.at("matchedWindowCount"), foundation::Json(2u));
  EXPECT_EQ(evidence.at("windows").ifArray()->back().find("geometryDistance"), nullptr);
  EXPECT_EQ(extension.sent.front(), extensionCallParameters("windows", "getAll", {{"populate", false}}));
  EXPECT_EQ(extension.sent.front().find("interruptMethods")->ifArray()->size(), 0u);
}

// The list's bounds leave out the shadow the browser counts in its window; the browser's own are compared.
TEST(ChromeWindowInspection, ComparesTheBrowsersWindowsWithTheBoundsTheBrowserMeasures) {
  const BrowserNativeChromeWindow shadowed{{4, 25, 1504, 916}, kInspectedFrame, "googleDeveloperID", false,
                                           std::nullopt};
  ScriptedExtension extension;
  extension.answers["windows.getAll"] =
      BrowserProgramJSONValue(foundation::JsonArray{chromeWindow(1, 0), chromeWindow(2, 4)});
  foundation::JsonObject evidence;
  const auto candidates = inspectChromeWindows(nullptr, extension.calls(), shadowed, evidence);
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 1u);
  EXPECT_EQ(candidates->front().windowID, 1);
  EXPECT_EQ(candidates->front().geometryDistance, 0);
  EXPECT_EQ(reasonsOf(evidence), (std::vector<std::string>{"matched", "geometryMismatch"}));
}

TEST(ChromeWindowInspection, AContentMatchAsksForTheActiveTab) {
  const std::string longURL = "https://a.test/" + std::string(5000, 'x');
  const BrowserNativeChromeWindow source{kInspectedFrame, kInspectedFrame, "googleDeveloperID", true, longURL};
  const auto tabs = [](std::vector<std::string> urls) {
    foundation::JsonArray list;
    for (auto& url : urls) list.push_back(foundation::JsonObject{{"url", url}, {"active", true}});
    return BrowserChromeWindowInspectionCalls::Result(BrowserProgramJSONValue(list));
  };
  const struct {
    const char* name;
    BrowserChromeWindowInspectionCalls::Result tabs;
    std::string reason;
  } cases[] = {
      {"the unique URL", tabs({longURL}), "matched"},
      {"differs after the evidence's cut", tabs({longURL + "y"}), "activeURLMismatch"},
      {"two active tabs", tabs({longURL, longURL}), "activeTabCountNotOne"},
      {"none", tabs({}), "activeTabCountNotOne"},
  };
  for (const auto& c : cases) {
    ScriptedExtension extension;
    extension.answers["windows.getAll"] = BrowserProgramJSONValue(foundation::JsonArray{chromeWindow(1, 0)});
    extension.answers["tabs.query"] = c.tabs;
    foundation::JsonObject evidence;
    ASSERT_TRUE(inspectChromeWindows(nullptr, extension.calls(), source, evidence)) << c.name;
    const auto& window = evidence.at("windows").ifArray()->front();
    EXPECT_EQ(*window.findString("matchReason"), c.reason) << c.name;
    if (window.find("activeURL") != nullptr) {
      EXPECT_EQ(window.findString("activeURL")->size(), kActiveURLEvidenceBytes) << c.name;
      EXPECT_EQ(window.find("activeURLTruncated"), foundation::Json(true)) << c.name;
    }
  }
}

TEST(ChromeWindowInspection, EveryWayOutLeavesTheEvidenceWritten) {
  const BrowserNativeChromeWindow ambiguous{kInspectedFrame, kInspectedFrame, "googleDeveloperID", true, std::nullopt};
  foundation::JsonArray sixtyFive(65, chromeWindow(1, 0));
  foundation::JsonObject fraction = *chromeWindow(9, 0).ifObject();
  fraction["left"] = 10.5;
  const auto cancelled = BrowserProgramFailure::programCancelled();
  const struct {
    const char* name;
    BrowserChromeWindowInspectionCalls::Result windows;
    BrowserNativeChromeWindow source;
    BrowserProgramFailure failure;
    std::vector<std::string> reasons;
  } cases[] = {
      {"the broker refused", std::unexpected(cancelled), kSourceAlone, cancelled, {}},
      {"no list",
       BrowserProgramJSONValue(foundation::JsonObject{}),
       kSourceAlone,
       BrowserProgramFailure::zurireviResponseInvalid("windows.getAll", "result-not-array"),
       {}},
      {"too many windows",
       BrowserProgramJSONValue(sixtyFive),
       kSourceAlone,
       BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserWindows, 64),
       {}},
      {"a window the normalisation refuses",
       BrowserProgramJSONValue(foundation::JsonArray{chromeWindow(1, 40), fraction}),
       kSourceAlone,
       BrowserProgramFailure::zurireviResponseInvalid("windows.getAll", "left"),
       {"geometryMismatch"}},
      {"geometry alone cannot tell",
       BrowserProgramJSONValue(foundation::JsonArray{chromeWindow(3, 50), chromeWindow(1, 0)}),
       ambiguous,
       BrowserProgramFailure::zurireviResponseInvalid("browser.targetPreference.get",
                                                      "sourceWindowContentMappingAmbiguous"),
       {"geometryMismatch", "notEvaluated"}},
  };
  for (const auto& c : cases) {
    ScriptedExtension extension;
    extension.answers["windows.getAll"] = c.windows;
    foundation::JsonObject evidence;
    const auto inspected = inspectChromeWindows(nullptr, extension.calls(), c.source, evidence);
    ASSERT_FALSE(inspected) << c.name;
    EXPECT_EQ(inspected.error(), c.failure) << c.name;
    EXPECT_EQ(reasonsOf(evidence), c.reasons) << c.name;
    EXPECT_EQ(evidence.at("matchedWindowCount"), foundation::Json(0u)) << c.name;
  }
}

TEST(ChromeWindowInspection, TheActiveTabQueryKeepsOnlyActiveTabsOfAtMostTwoHundredFiftySix) {
  ScriptedExtension extension;
  extension.answers["tabs.query"] = BrowserProgramJSONValue(foundation::JsonArray{
      foundation::JsonObject{{"tabId", 1}, {"active", true}}, foundation::JsonObject{{"tabId", 2}, {"active", false}}});
  const auto active = queryActiveTabs(extension.calls(), 4);
  ASSERT_TRUE(active);
  ASSERT_EQ(active->size(), 1u);
  EXPECT_EQ(extension.sent.back(), extensionCallParameters("tabs", "query", {{"windowId", 4}, {"active", true}}));
  extension.answers["tabs.query"] = BrowserProgramJSONValue(foundation::JsonArray(257, foundation::JsonObject{}));
  EXPECT_EQ(queryActiveTabs(extension.calls(), 4).error(),
            BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserTabs, 256));
}

}  // namespace
}  // namespace browser_provider
