#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/testing/captured_system_log.hpp"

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

TEST(WebResearchFailureText, WorkThatThrewAnswersTheBareCodeAndLogsWhatItThrew) {
  platform::testing::CapturedSystemLog log;
  EXPECT_EQ(webResearchFailureTextOf(std::make_exception_ptr(
                boost::system::system_error(boost::asio::error::operation_aborted)), log),
            "cancelled");
  EXPECT_TRUE(log.lines().empty()) << "a cancellation was logged as a fault";

  const std::string logged = "web research work failed unexpectedly: ";
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {std::make_exception_ptr(std::runtime_error("the reader broke")), "std::runtime_error: the reader broke"},
      {std::make_exception_ptr(std::runtime_error("bad \xFF byte")), "std::runtime_error: bad \xEF\xBF\xBD byte"},
      {std::make_exception_ptr(std::runtime_error(std::string(400, 'x'))), "std::runtime_error: " + std::string(300, 'x')},
      {std::make_exception_ptr(42), "int"},
      {std::make_exception_ptr(UnrelatedThrowable{}), "wayfern::(anonymous namespace)::UnrelatedThrowable"},
  };
  for (const auto& [thrown, description] : cases) {
    const auto before = log.lines().size();
    EXPECT_EQ(webResearchFailureTextOf(thrown, log), "webResearchExecutionFailed");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), logged + description);
  }
}

}  // namespace
}  // namespace wayfern
