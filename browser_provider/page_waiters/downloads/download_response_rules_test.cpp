#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

JsonArray headerList(const std::vector<std::pair<std::string, std::string>>& headers) {
  JsonArray list;
  for (const auto& [name, value] : headers) list.emplace_back(JsonObject{{"name", name}, {"value", value}});
  return list;
}

TEST(DownloadResponseHeaders, NamesFoldToLowerCaseAndTheFirstValueWins) {
  const auto parsed = parseResponseHeaders(
      headerList({{"Content-Type", "application/zip"}, {"content-type", "text/html"}, {"X-Other", ""}}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (ResponseHeaderMap{{"content-type", "application/zip"}, {"x-other", ""}}));

  const struct {
    std::string_view name;
    JsonArray headers;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {"4096 entries", JsonArray(4096, JsonObject{{"name", "a"}, {"value", "b"}}), std::nullopt},
      {"4097 entries", JsonArray(4097, JsonObject{{"name", "a"}, {"value", "b"}}), "response-header-count-exceeded"},
      {"longest value", headerList({{"a", std::string(32'768, 'v')}}), std::nullopt},
      {"value too long", headerList({{"a", std::string(32'769, 'v')}}), "response-header-invalid"},
      {"name too long", headerList({{std::string(1'025, 'n'), "v"}}), "response-header-invalid"},
      {"NUL in a value", headerList({{"a", std::string("x\0y", 3)}}), "response-header-invalid"},
      {"no object", JsonArray{"Location: /x"}, "response-header-invalid"},
      {"value no text", JsonArray{JsonObject{{"name", "a"}, {"value", 1}}}, "response-header-invalid"},
      {"two locations", headerList({{"Location", "/a"}, {"LOCATION", "/b"}}), "response-location-header-ambiguous"},
  };
  for (const auto& rule : cases) {
    const auto result = parseResponseHeaders(rule.headers);
    if (rule.refusal) {
      EXPECT_EQ(result, std::unexpected(*rule.refusal)) << rule.name;
    } else {
      EXPECT_TRUE(result) << rule.name;
    }
  }
}

TEST(DownloadResponseHeaders, DispositionAndMediaTypeDecideTheDownload) {
  const struct {
    std::optional<std::string> disposition;
    std::optional<std::string> contentType;
    bool isDownload;
    bool forced;
  } cases[] = {
      {std::nullopt, std::nullopt, false, false},
      {"inline", std::nullopt, false, false},
      {" Attachment; filename=x", std::nullopt, true, false},
      {std::nullopt, "text/html; charset=utf-8", false, false},
      {"Attachment; filename=x", "text/html", true, false},
      {std::nullopt, " Application/XHTML+XML ", false, false},
      {std::nullopt, "application/zip", true, false},
      {std::nullopt, "image/png", true, true},
      {std::nullopt, "application/pdf", true, true},
      {std::nullopt, "video/mp4;codecs=x", true, true},
      {"attachment", "image/png", true, false},
      {"inline", "audio/ogg", true, true},
      {std::nullopt, ";;", false, false},
      {std::nullopt, ";text/html", false, false},
      {std::nullopt, "  ;x", true, false},
  };
  for (const auto& rule : cases) {
    ResponseHeaderMap headers;
    if (rule.disposition) headers.emplace("content-disposition", *rule.disposition);
    if (rule.contentType) headers.emplace("content-type", *rule.contentType);
    const auto classification = classifyDownloadResponse(headers);
    EXPECT_EQ(classification.isDownload, rule.isDownload)
        << rule.disposition.value_or("-") << " / " << rule.contentType.value_or("-");
    EXPECT_EQ(classification.needsForcedAttachment, rule.forced) << rule.contentType.value_or("-");
  }
}

TEST(DownloadResponseHeaders, RedirectTargetsResolveAgainstTheRequestWithoutFragment) {
  const struct {
    std::string_view location;
    std::optional<std::string_view> target;
  } cases[] = {
      {"/files/b.zip#part", "https://docs.test/files/b.zip"},
      {"c.zip?x=1", "https://docs.test/dir/c.zip?x=1"},
      {"../up.zip", "https://docs.test/up.zip"},
      {"https://other.test/final.zip", "https://other.test/final.zip"},
      {"//other.test/x", "https://other.test/x"},
      {"ftp://other.test/x", "ftp://other.test/x"},
      {"/a\x01", std::nullopt},
      {"/a\xe2\x80\x8e", std::nullopt},  // U+200E, a format character
      {"/a b", std::nullopt},
  };
  for (const auto& rule : cases) {
    EXPECT_EQ(resolveRedirectTarget("https://docs.test/dir/a", rule.location),
              rule.target ? std::optional<std::string>(*rule.target) : std::nullopt)
        << rule.location;
  }
  EXPECT_EQ(resolveRedirectTarget("not a url", "/x"), std::nullopt);
}

TEST(DownloadResponseHeaders, FrameObjectsNeedBoundedIdsAndAFrameURL) {
  EXPECT_EQ(mainFrameDocument(nullptr), std::nullopt);
  const Json frame = JsonObject{{"id", "f"}, {"loaderId", "l"}, {"url", "about:blank"}};
  EXPECT_EQ(mainFrameDocument(&frame), (BrowserPageMainFrame{"f", "l", "about:blank"}));
  for (const Json& refused : {Json(JsonObject{{"id", "f"}, {"url", "u"}}),
                              Json(JsonObject{{"id", std::string(8'193, 'i')}, {"loaderId", "l"}, {"url", "u"}}),
                              Json(JsonObject{{"id", "f"}, {"loaderId", "l"}, {"url", std::string(262'145, 'u')}}),
                              Json(JsonObject{{"id", "f"}, {"loaderId", 3}, {"url", "u"}}), Json("frame")}) {
    EXPECT_EQ(mainFrameDocument(&refused), std::nullopt);
  }
}

}  // namespace
}  // namespace browser_provider
