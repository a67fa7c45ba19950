#include "browser_provider/page_waiters/navigation/navigation_frame_reads.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

TEST(NavigationFrameURLs, JoinTheFragmentAndRefuseWhatNoURLIs) {
  const std::string longest(262'144, 'u');
  const struct {
    std::string_view name;
    JsonObject frame;
    std::expected<std::string, std::string> url;  // the URL, or the evidence of the refusal
  } cases[] = {
      {"plain", {{"url", "https://a.test/"}}, "https://a.test/"},
      {"empty", {{"url", ""}}, ""},
      {"fragment", {{"url", "https://a.test/"}, {"urlFragment", "#top"}}, "https://a.test/#top"},
      {"empty fragment", {{"url", "https://a.test/"}, {"urlFragment", ""}}, "https://a.test/"},
      {"longest", {{"url", longest}}, longest},
      {"missing", {}, std::unexpected("navigation-wait-frame-url-invalid")},
      {"not a text", {{"url", 5}}, std::unexpected("navigation-wait-frame-url-invalid")},
      {"with NUL", {{"url", std::string("https://a.test/\0", 16)}},
       std::unexpected("navigation-wait-frame-url-invalid")},
      {"too long", {{"url", longest + "u"}}, std::unexpected("navigation-wait-frame-url-invalid")},
      {"fragment without hash", {{"url", "https://a.test/"}, {"urlFragment", "top"}},
       std::unexpected("navigation-wait-frame-url-fragment-invalid")},
      {"fragment not a text", {{"url", "https://a.test/"}, {"urlFragment", nullptr}},
       std::unexpected("navigation-wait-frame-url-fragment-invalid")},
      {"joined too long", {{"url", longest}, {"urlFragment", "#"}},
       std::unexpected("navigation-wait-frame-url-oversized")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    const auto url = navigationFrameURL(rule.frame);
    if (rule.url) {
      EXPECT_EQ(url, *rule.url);
    } else {
      EXPECT_EQ(url, std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid(rule.url.error())));
    }
  }
}

TEST(NavigationFrameURLs, EventsAnnounceOnlyTheMainFramesURL) {
  const JsonObject mainFrame{{"id", "F1"}, {"url", "https://a.test/next"}};
  const auto changed = [&](std::function<void(JsonObject&)> change) {
    JsonObject frame = mainFrame;
    change(frame);
    return JsonObject{{"frame", frame}};
  };
  const std::optional<std::string> main = "F1";
  const struct {
    std::string_view name;
    std::string_view method;
    JsonObject parameters;
    std::optional<std::string> sourceFrameID;
    std::expected<std::optional<std::string>, std::string> url;
  } cases[] = {
      {"main frame", "Page.frameNavigated", {{"frame", mainFrame}}, main, "https://a.test/next"},
      {"unknown main frame", "Page.frameNavigated", {{"frame", mainFrame}}, std::nullopt, "https://a.test/next"},
      {"child frame", "Page.frameNavigated", changed([](JsonObject& f) { f["parentId"] = "F1"; }), main, std::nullopt},
      {"null parent", "Page.frameNavigated", changed([](JsonObject& f) { f["parentId"] = nullptr; }), std::nullopt,
       std::nullopt},
      {"other frame", "Page.frameNavigated", changed([](JsonObject& f) { f["id"] = "F2"; }), main, std::nullopt},
      {"frame not an object", "Page.frameNavigated", {{"frame", "F1"}}, main, std::nullopt},
      {"bad fragment", "Page.frameNavigated", changed([](JsonObject& f) { f["urlFragment"] = "top"; }), main,
       std::unexpected("navigation-wait-frame-url-fragment-invalid")},
      {"same document", "Page.navigatedWithinDocument", {{"frameId", "F1"}, {"url", "https://a.test/#b"}}, main,
       "https://a.test/#b"},
      {"same document of another frame", "Page.navigatedWithinDocument",
       {{"frameId", "F2"}, {"url", "https://a.test/#b"}}, main, std::nullopt},
      {"same document without frame", "Page.navigatedWithinDocument", {{"url", "https://a.test/#b"}}, main,
       std::nullopt},
      {"same document without URL", "Page.navigatedWithinDocument", {{"frameId", "F1"}}, main,
       std::unexpected("navigation-wait-document-url-invalid")},
      {"load event", "Page.loadEventFired", {{"timestamp", 1.5}}, main, std::nullopt},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    const auto url = navigatedURL(rule.method, rule.parameters, rule.sourceFrameID);
    if (rule.url) {
      ASSERT_TRUE(url.has_value()) << url.error().code();
      EXPECT_EQ(*url, *rule.url);
    } else {
      EXPECT_EQ(url, std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid(rule.url.error())));
    }
  }
}

}  // namespace
}  // namespace browser_provider
