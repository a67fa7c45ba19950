#include "lifecycle_helper/failure_line/failure_report.hpp"

#include <unistd.h>

#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

namespace lifecycle_helper {

std::string failureLine(std::string_view code) {
  const std::string_view reported = lifecycle_protocol::isReportableText(code) ? code : "failed";
  return "corvane-talvo-lifecycle:" + std::string(reported) + "\n";
}

void reportFailure(std::string_view code, int descriptor) {
  const std::string line = failureLine(code);
  [[maybe_unused]] const ssize_t written = ::write(descriptor, line.data(), line.size());
}

}  // namespace lifecycle_helper
