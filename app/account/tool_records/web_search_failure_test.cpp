#include "app/account/tool_records/web_search_failure.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using SearchMeaning = CorvaneMeterProxyErrorMeaning::Plain;

std::string renderedSearchFailure(const WebSearchFailure& failure) {
  return *foundation::writeJson(renderModelServiceErrorEvidence(failure));
}

CorvaneMeterProxyErrorEvidence searchRejection(CorvaneMeterProxyErrorMeaning meaning, std::optional<std::string> code,
                                         std::optional<std::int64_t> businessCode = std::nullopt) {
  return {429, std::move(code), "message", "raw", "type", meaning, businessCode};
}

TEST(WebSearchFailureRendering, Cases) {
  const std::pair<WebSearchFailure, const char*> rows[] = {
      {WebSearchFailure::plain(WebSearchFailure::Case::credentialUnavailable), R"({"error":"credentialUnavailable"})"},
      {WebSearchFailure::transport(-1001), R"({"error":"transportFailure","transportCode":-1001})"},
      {WebSearchFailure::invalidSourceURL(3), R"({"error":"invalidSourceURL","resultIndex":3})"},
      {WebSearchFailure::responseDecodingFailed("results", "type"),
       R"({"error":"responseDecodingFailed","field":"results","reason":"type"})"},
      {WebSearchFailure::rejected(searchRejection(SearchMeaning::quotaExhausted, "valid_code")),
       R"({"corvaneMeaning":"quotaExhausted","error":"requestRejected","providerCode":"NO_QUOTA_REMAINING","statusCode":429})"},
      {WebSearchFailure::rejected(searchRejection(SearchMeaning::rateLimited, std::string(129, 'a'))),
       R"({"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
      {WebSearchFailure::rejected(searchRejection(SearchMeaning::rateLimited, "a b")),
       R"({"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
      {WebSearchFailure::rejected(searchRejection(SearchMeaning::rateLimited, "", 0)),
       R"({"corvaneBusinessCode":0,"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(renderedSearchFailure(failure), expected);
}

}  // namespace
}  // namespace wayfern
