#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"

#include <boost/core/demangle.hpp>
#include <cxxabi.h>
#include <fmt/format.h>

#include <typeinfo>

#include "foundation/concurrency/task_error.hpp"
#include "foundation/text/failure_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

// An exception's message can be anything its thrower put in it; the log keeps one short line of it.
constexpr std::size_t kMaximumThrownMessageBytes = 300;

std::string thrownDescription(const std::exception_ptr& escaped) {
  try {
    std::rethrow_exception(escaped);
  } catch (const std::exception& error) {
    const auto message = foundation::text::replacingInvalidUTF8(error.what());
    return fmt::format("{}: {}", boost::core::demangle(typeid(error).name()),
                       foundation::text::prefixOfScalarsWithinUTF8Bytes(message, kMaximumThrownMessageBytes));
  } catch (...) {
    const std::type_info* thrown = abi::__cxa_current_exception_type();
    return thrown ? boost::core::demangle(thrown->name()) : std::string("an unknown exception");
  }
}

}  // namespace

std::string webResearchFailureTextOf(const std::exception_ptr& escaped, platform::SystemLog& log) {
  if (foundation::isCancellation(escaped)) return std::string(kWebResearchCancelledText);
  // The model reads the bare code; what was thrown goes to the program's log, where the fault is traced.
  log.write("web research work failed unexpectedly: " + thrownDescription(escaped));
  return std::string(kWebResearchExecutionFailedText);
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
