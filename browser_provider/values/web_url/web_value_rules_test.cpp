#include "browser_provider/values/web_url/web_value_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

using foundation::Json;

TEST(WebValueRules, WebURLsAreHttpOrHttpsWithAHost) {
  const std::string longest = "https://a.test/" + std::string(kWebURLMaximumBytes - 15, 'p');
  const struct {
    std::string url;
    bool accepted;
  } cases[] = {
      {"https://docs.test/a?b=1#c", true},
      {"HTTP://Docs.Test:8080/", true},
      {"http://127.0.0.1/", true},
      {longest, true},
      {longest + "p", false},
      {"", false},
      {"ftp://docs.test/", false},
      {"data:text/plain,hi", false},
      {"file:///etc/passwd", false},
      {"https:///path", false},
      {"https:docs.test", false},
      {"/relative/path", false},
      {"https://docs.test/\x01", false},
      {"https://docs.test/\xe2\x80\x8b", false},  // U+200B, a format character
      {"https://docs .test/", false},
  };
  for (const auto& rule : cases) {
    EXPECT_EQ(isWebURL(rule.url), rule.accepted) << rule.url.substr(0, 60);
  }
}

TEST(WebValueRules, BoundedTextsAndFrameURLsLimitBytesOnly) {
  EXPECT_TRUE(isBoundedText("", 0));
  EXPECT_TRUE(isBoundedText("\xc3\xa9", 2));
  EXPECT_FALSE(isBoundedText("\xc3\xa9", 1));
  EXPECT_FALSE(isBoundedText(std::string("a\0b", 3), 8));
  const Json text = "id-1";
  const Json number = 1;
  EXPECT_EQ(boundedText(&text, 8), text.ifString());
  EXPECT_EQ(boundedText(&text, 3), nullptr);
  EXPECT_EQ(boundedText(&number, 8), nullptr);
  EXPECT_EQ(boundedText(nullptr, 8), nullptr);

  EXPECT_TRUE(isFrameURL("about:blank"));
  EXPECT_TRUE(isFrameURL(""));
  EXPECT_TRUE(isFrameURL(std::string(262'144, 'u')));
  EXPECT_FALSE(isFrameURL(std::string(262'145, 'u')));
  const Json dataURL = "data:text/html,<p>";
  EXPECT_EQ(frameURLText(&dataURL), dataURL.ifString());
  EXPECT_EQ(frameURLText(&number), nullptr);
}

TEST(WebValueRules, DownloadIdentitiesAreThirtyOneBitPositiveIntegers) {
  const struct {
    Json value;
    std::optional<std::int64_t> identity;
  } cases[] = {
      {Json(1), 1},
      {Json(std::uint64_t{2'147'483'647}), 2'147'483'647},
      {Json(std::int64_t{2'147'483'647}), 2'147'483'647},
      {Json(0), std::nullopt},
      {Json(-1), std::nullopt},
      {Json(std::int64_t{2'147'483'648}), std::nullopt},
      {Json(std::uint64_t{2'147'483'648}), std::nullopt},
      {Json(1.0), std::nullopt},
      {Json("1"), std::nullopt},
      {Json(nullptr), std::nullopt},
  };
  for (const auto& rule : cases) {
    EXPECT_EQ(downloadIdentity(rule.value), rule.identity);
  }
}

}  // namespace
}  // namespace browser_provider
