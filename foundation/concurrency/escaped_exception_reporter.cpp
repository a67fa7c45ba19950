#include "foundation/concurrency/escaped_exception_reporter.hpp"

#include <syslog.h>

#include <mutex>
#include <utility>

#include "foundation/concurrency/task_error.hpp"

namespace foundation {
namespace {

struct InstalledEscapeReporter {
  std::mutex lock;
  EscapedExceptionReporter reporter;
};

InstalledEscapeReporter& installedEscapeReporter() {
  static InstalledEscapeReporter installed;
  return installed;
}

// One line whatever the exception said: control characters become "\xHH".
std::string escapedLogLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
    } else {
      line += character;
    }
  }
  return line;
}

void writeEscapeToSystemLog(std::string_view taskName, const std::exception_ptr& error) {
  ::syslog(LOG_ERR, "%s", escapedLogLine(describeEscapedException(taskName, error)).c_str());
}

}  // namespace

EscapedExceptionReporter setEscapedExceptionReporter(EscapedExceptionReporter reporter) {
  auto& installed = installedEscapeReporter();
  std::scoped_lock guard(installed.lock);
  return std::exchange(installed.reporter, std::move(reporter));
}

void reportEscapedException(std::string_view taskName, const std::exception_ptr& error) noexcept {
  if (!error || isCancellation(error)) return;
  EscapedExceptionReporter reporter;
  {
    auto& installed = installedEscapeReporter();
    std::scoped_lock guard(installed.lock);
    reporter = installed.reporter;  // a copy, so a reporter may itself spawn tasks or replace the reporter
  }
  try {
    if (reporter) {
      reporter(taskName, error);
    } else {
      writeEscapeToSystemLog(taskName, error);
    }
  } catch (...) {
    // A reporter that fails has nowhere left to report to; the task has ended all the same.
  }
}

std::string describeEscapedException(std::string_view taskName, const std::exception_ptr& error) {
  return "the task " + std::string(taskName) + " ended with an exception: " + taskErrorFrom(error).message;
}

}  // namespace foundation
