#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <glib.h>

#include <stdexcept>
#include <utility>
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

// The warnings written to the program's log while it lives.
class LoggedWarnings {
 public:
  LoggedWarnings()
      : handler_(g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, &LoggedWarnings::keep, &messages_)) {}
  ~LoggedWarnings() { g_log_remove_handler(nullptr, handler_); }
  LoggedWarnings(const LoggedWarnings&) = delete;
  LoggedWarnings& operator=(const LoggedWarnings&) = delete;

  std::vector<std::string> taken() { return std::exchange(messages_, {}); }

 private:
  static void keep(const gchar*, GLogLevelFlags, const gchar* message, gpointer messages) {
    static_cast<std::vector<std::string>*>(messages)->emplace_back(message);
  }

  std::vector<std::string> messages_;
  guint handler_;
};

TEST(WebResearchFailureText, WorkThatThrewAnswersTheBareCodeAndLogsWhatItThrew) {
  LoggedWarnings log;
  EXPECT_EQ(webResearchFailureTextOf(std::make_exception_ptr(
                boost::system::system_error(boost::asio::error::operation_aborted))),
            "cancelled");
  EXPECT_TRUE(log.taken().empty()) << "a cancellation was logged as a fault";

  const std::string logged = "web research work failed unexpectedly: ";
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {std::make_exception_ptr(std::runtime_error("the reader broke")), "std::runtime_error: the reader broke"},
      {std::make_exception_ptr(std::runtime_error("bad \xFF byte")), "std::runtime_error: bad \xEF\xBF\xBD byte"},
      {std::make_exception_ptr(std::runtime_error(std::string(400, 'x'))), "std::runtime_error: " + std::string(300, 'x')},
      {std::make_exception_ptr(42), "int"},
      {std::make_exception_ptr(UnrelatedThrowable{}), "wayfern::(anonymous namespace)::UnrelatedThrowable"},
  };
  for (const auto& [thrown, description] : cases) {
    EXPECT_EQ(webResearchFailureTextOf(thrown), "webResearchExecutionFailed");
    EXPECT_EQ(log.taken(), std::vector<std::string>{logged + description});
  }
}

}  // namespace
}  // namespace wayfern
