#include "browser_provider/service/targets/browser_call_targets.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json tabTarget(Json tabID) {
  return JsonObject{{"browserInstanceId", "a"}, {"connectionId", "b"}, {"tabId", std::move(tabID)}};
}

BrowserProgramFailure violation(std::string_view message) {
  return BrowserProgramFailure::workerProtocolViolation(std::string(message));
}

TEST(BrowserCallTargets, PageTargetsNeedExactlyTheirThreeIdentifiers) {
  EXPECT_EQ(decodePageTarget(tabTarget(7), "page.visibleText"), (BrowserPageTarget{"a", "b", 7}));
  EXPECT_EQ(decodePageTarget(tabTarget(Json(std::uint64_t{2'147'483'647})), "page.visibleText"),
            (BrowserPageTarget{"a", "b", 2'147'483'647}));
  const auto withWindow = [] {
    Json target = tabTarget(7);
    target.ifObject()->emplace("windowId", 1);
    return target;
  }();
  const struct {
    std::string_view name;
    Json value;
    std::string_view message;
  } refusals[] = {
      {"extra key", withWindow, "locator.setChecked target arguments invalid"},
      {"missing key", JsonObject{{"browserInstanceId", "a"}, {"tabId", 7}},
       "locator.setChecked target arguments invalid"},
      {"not an object", JsonArray{}, "locator.setChecked target arguments invalid"},
      {"identifier not text", JsonObject{{"browserInstanceId", 1}, {"connectionId", "b"}, {"tabId", 7}},
       "locator.setChecked target arguments invalid"},
      {"empty identifier", JsonObject{{"browserInstanceId", "a"}, {"connectionId", ""}, {"tabId", 7}},
       "locator.setChecked target arguments invalid"},
      {"tab 0", tabTarget(0), "tabId must be a positive Chrome identifier"},
      {"tab -1", tabTarget(-1), "tabId must be a positive Chrome identifier"},
      {"tab 2^31", tabTarget(2'147'483'648LL), "tabId must be a positive Chrome identifier"},
      {"tab 7.5", tabTarget(7.5), "tabId must be a positive Chrome identifier"},
      {"tab as text", tabTarget("7"), "tabId must be a positive Chrome identifier"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(decodePageTarget(refusal.value, "locator.setChecked"), std::unexpected(violation(refusal.message)));
  }
}

TEST(BrowserCallTargets, IdentifiersCountUserPerceivedCharacters) {
  const auto repeated = [](std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) text += piece;
    return text;
  };
  EXPECT_TRUE(isValidBrowserIdentifier(std::string(1024, 'x')));
  EXPECT_FALSE(isValidBrowserIdentifier(std::string(1025, 'x')));
  EXPECT_TRUE(isValidBrowserIdentifier(repeated("\xC3\xA9", 1024)));   // é, two bytes each
  EXPECT_TRUE(isValidBrowserIdentifier(repeated("e\xCC\x81", 1024)));  // e and a combining accent
  EXPECT_FALSE(isValidBrowserIdentifier(repeated("\xC3\xA9", 1025)));
  EXPECT_FALSE(isValidBrowserIdentifier(""));
  EXPECT_FALSE(isValidBrowserIdentifier(std::string("a\0b", 3)));
}

TEST(BrowserCallTargets, ConnectionTargetsAllowOnlyTheKeysTheCallerDecodes) {
  const Json plain = JsonObject{{"browserInstanceId", "a"}, {"connectionId", "b"}};
  const Json withWindow = JsonObject{{"browserInstanceId", "a"}, {"connectionId", "b"}, {"windowId", 3}};
  EXPECT_EQ(decodeConnectionTarget(plain), (BrowserConnectionBrokerTarget{"a", "b"}));
  EXPECT_EQ(decodeConnectionTarget(withWindow, {"windowId"}), (BrowserConnectionBrokerTarget{"a", "b"}));
  for (const Json& refused : {withWindow, Json(JsonObject{{"browserInstanceId", "a"}}), Json(nullptr),
                              Json(JsonObject{{"browserInstanceId", "a"}, {"connectionId", std::string("\0", 1)}})}) {
    EXPECT_EQ(decodeConnectionTarget(refused),
              std::unexpected(violation("browser connection target arguments invalid")));
  }
}

TEST(BrowserCallTargets, NavigationTakesOnlyPlainAbsoluteHTTPURLs) {
  const auto navigate = [](Json url) { return Json(JsonObject{{"target", tabTarget(3)}, {"url", std::move(url)}}); };
  const std::string longest = "https://example.com/" + std::string(32'768 - 20, 'p');
  for (const std::string& accepted : {std::string("https://example.com/a?b#c"), std::string("HTTP://Example.com"),
                                      longest, std::string("http://[::1]:8080/")}) {
    SCOPED_TRACE(accepted);
    EXPECT_EQ(decodeNavigateArguments(navigate(accepted)),
              (BrowserPageNavigationRequest{BrowserPageTarget{"a", "b", 3}, accepted}));
  }
  for (const Json& refused :
       {navigate(longest + "p"), navigate(""), navigate("ftp://example.com/"), navigate("mailto:a@example.com"),
        navigate("/relative/path"), navigate("https://user:secret@example.com/"), navigate("https://user@example.com/"),
        navigate("[label](https://example.com/)"), navigate("https://exa mple.com/"),
        navigate("https://example.com/\t"), navigate("https://example.com/\xE2\x80\x8D"), navigate("https:///path"),
        navigate(5), Json(JsonObject{{"target", tabTarget(3)}}),
        Json(JsonObject{{"target", tabTarget(3)}, {"url", "https://example.com/"}, {"extra", true}})}) {
    SCOPED_TRACE(foundation::writeJson(refused).value_or(""));
    EXPECT_EQ(decodeNavigateArguments(refused), std::unexpected(violation(kNavigateURLMessage)));
  }
  // The URL is judged before the target.
  EXPECT_EQ(decodeNavigateArguments(JsonObject{{"target", tabTarget(0)}, {"url", "https://example.com/"}}),
            std::unexpected(violation("tabId must be a positive Chrome identifier")));
}

TEST(BrowserCallTargets, HistoryMovesAndInspectionsHaveTheirOwnMessages) {
  EXPECT_EQ(decodeHistoryMoveArguments(JsonObject{{"target", tabTarget(4)}}, true), (BrowserPageTarget{"a", "b", 4}));
  EXPECT_EQ(decodeHistoryMoveArguments(JsonObject{{"target", tabTarget(4)}, {"steps", 1}}, false),
            std::unexpected(violation("browser.page.back arguments invalid")));
  EXPECT_EQ(decodeHistoryMoveArguments(JsonObject{{"target", JsonObject{}}}, true),
            std::unexpected(violation("page.forward target arguments invalid")));

  const auto inspect = decodePageInspectArguments(JsonObject{{"target", tabTarget(4)}});
  ASSERT_TRUE(inspect);
  EXPECT_FALSE(inspect->disableDiffing);
  EXPECT_TRUE(
      decodePageInspectArguments(JsonObject{{"target", tabTarget(4)}, {"disableDiffing", true}})->disableDiffing);
  EXPECT_EQ(decodePageInspectArguments(JsonObject{{"target", tabTarget(4)}, {"disableDiffing", "yes"}}),
            std::unexpected(violation("page.inspect disableDiffing must be boolean")));
  EXPECT_EQ(decodePageInspectArguments(JsonObject{{"target", tabTarget(4)}, {"depth", 1}}),
            std::unexpected(violation("page.inspect target arguments invalid")));
}

}  // namespace
}  // namespace browser_provider
