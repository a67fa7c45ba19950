#include "app/shell/model/escaped_task_report.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/task_error.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

void reportEscapedTaskException(std::string_view taskName, const std::exception_ptr& error) {
  platform::SystemLog::process().write(foundation::describeEscapedException(taskName, error));
  recordNonFatalError(reportableError(foundation::taskErrorFrom(error)), "escaped_task_exception",
                      {{"task", std::string(taskName)}});
}

void installEscapedTaskReporting() { foundation::setEscapedExceptionReporter(reportEscapedTaskException); }

}  // namespace wayfern
