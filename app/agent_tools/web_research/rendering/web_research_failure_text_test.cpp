#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <stdexcept>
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

struct UnrelatedThrowable {};

TEST(WebResearchFailureText, WorkThatThrewSaysWhatItThrew) {
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {std::make_exception_ptr(boost::system::system_error(boost::asio::error::operation_aborted)), "cancelled"},
      {std::make_exception_ptr(std::runtime_error("the reader broke")),
       R"(webResearchExecutionFailed("std::runtime_error: the reader broke"))"},
      {std::make_exception_ptr(std::out_of_range(R"(index "7")")),
       R"(webResearchExecutionFailed("std::out_of_range: index \"7\""))"},
      {std::make_exception_ptr(std::runtime_error("bad \xFF byte")),
       "webResearchExecutionFailed(\"std::runtime_error: bad \xEF\xBF\xBD" " byte\")"},
      {std::make_exception_ptr(std::runtime_error(std::string(400, 'x'))),
       R"(webResearchExecutionFailed("std::runtime_error: )" + std::string(300, 'x') + "\")"},
      {std::make_exception_ptr(42), R"(webResearchExecutionFailed("int"))"},
      {std::make_exception_ptr(UnrelatedThrowable{}),
       R"(webResearchExecutionFailed("wayfern::(anonymous namespace)::UnrelatedThrowable"))"},
  };
  for (const auto& [thrown, text] : cases) EXPECT_EQ(webResearchFailureTextOf(thrown), text);
}

}  // namespace
}  // namespace wayfern
