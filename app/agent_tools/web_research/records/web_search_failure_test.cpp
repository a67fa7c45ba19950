#include "app/agent_tools/web_research/records/web_search_failure.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

std::string renderedSearchFailure(const WebSearchFailure& failure) {
  return *foundation::writeJson(renderModelServiceErrorEvidence(failure));
}

TEST(WebSearchFailureRendering, Cases) {
  const std::pair<WebSearchFailure, const char*> rows[] = {
      {WebSearchFailure::plain(WebSearchFailure::Case::credentialUnavailable), R"({"error":"credentialUnavailable"})"},
      {WebSearchFailure::transport(-1001), R"({"error":"transportFailure","transportCode":-1001})"},
      {WebSearchFailure::invalidSourceURL(3), R"({"error":"invalidSourceURL","resultIndex":3})"},
      {WebSearchFailure::responseDecodingFailed("results", "type"),
       R"({"error":"responseDecodingFailed","field":"results","reason":"type"})"},
      {WebSearchFailure::rejected({{"statusCode", 429}, {"corvaneMeaning", "rateLimited"}}),
       R"({"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(renderedSearchFailure(failure), expected);
}

}  // namespace
}  // namespace wayfern
