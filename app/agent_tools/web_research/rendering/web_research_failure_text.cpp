#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <fmt/format.h>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string_view webResearchFailureTextOf(const std::exception_ptr& escaped) {
  try {
    std::rethrow_exception(escaped);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) return kWebResearchCancelledText;
  } catch (...) {
  }
  return kWebResearchExecutionFailedText;
}

std::string webResearchFailureCaseText(const WebResearchFailure& failure) {
  foundation::FailureText text(failure.kind());
  switch (failure.kind()) {
    case WebResearchFailure::Case::transport:
    case WebResearchFailure::Case::httpStatus:
      text.integer("", failure.code());
      break;
    case WebResearchFailure::Case::unsupportedContentType:
      text.text("", failure.contentType());
      break;
    default:
      break;
  }
  return text.plain();
}

std::string failureText(const WebResearchFailure& failure) {
  if (failure.kind() == WebResearchFailure::Case::httpStatus) {
    return fmt::format(
        "httpStatus({}): document request was rejected; no page content was read. Choose another source or "
        "browser reading explicitly if needed.",
        failure.code());
  }
  return webResearchFailureCaseText(failure);
}

}  // namespace wayfern
