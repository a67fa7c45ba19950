#pragma once
// What the application does with an exception that escaped a task nobody awaits: a line in the system
// log and a non-fatal report under the task's name. Installed once, at start-up.
#include <exception>
#include <string_view>

namespace wayfern {

void reportEscapedTaskException(std::string_view taskName, const std::exception_ptr& error);

// Makes `reportEscapedTaskException` the process's reporter (foundation/concurrency/escaped_exception_reporter.hpp).
void installEscapedTaskReporting();

}  // namespace wayfern
