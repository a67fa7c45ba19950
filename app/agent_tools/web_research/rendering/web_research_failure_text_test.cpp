#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

using FailureCase = WebResearchFailure::Case;

TEST(WebResearchFailureText, NamesTheCaseWithItsValue) {
  const std::vector<std::tuple<WebResearchFailure, std::string, std::string>> cases = {
      {WebResearchFailure::transport(-1001), "transport(-1001)", "transport(-1001)"},
      {WebResearchFailure::unsupportedContentType("application/json"), R"(unsupportedContentType("application/json"))",
       R"(unsupportedContentType("application/json"))"},
      {WebResearchFailure::plain(FailureCase::invalidURL), "invalidURL", "invalidURL"},
      {WebResearchFailure::plain(FailureCase::referenceUnavailable), "referenceUnavailable", "referenceUnavailable"},
      {WebResearchFailure::plain(FailureCase::cancelled), "cancelled", "cancelled"},
      // A rejected request says that nothing was read; the case text alone (for source reads) does not.
      {WebResearchFailure::httpStatus(404), "httpStatus(404)",
       "httpStatus(404): document request was rejected; no page content was read. Choose another source or browser "
       "reading explicitly if needed."},
  };
  for (const auto& [failure, caseText, text] : cases) {
    EXPECT_EQ(webResearchFailureCaseText(failure), caseText);
    EXPECT_EQ(failureText(failure), text);
  }
}

}  // namespace
}  // namespace wayfern
