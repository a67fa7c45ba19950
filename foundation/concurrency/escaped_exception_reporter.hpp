#pragma once
// Where an exception goes that ended a task nobody awaits. The process installs one reporter at start-up
// (the application: a log line and a non-fatal report); until then, and in every program that installs
// none, the exception is written to the system log. A cancellation is the expected end of such a task
// and is not reported.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace foundation {

// Called on the thread where the task ended; it must not throw and should return quickly.
using EscapedExceptionReporter = std::function<void(std::string_view taskName, const std::exception_ptr& error)>;

// Installs `reporter` for the whole process and gives back the one it replaces; an empty reporter
// restores the default.
EscapedExceptionReporter setEscapedExceptionReporter(EscapedExceptionReporter reporter);

// Hands `error` to the installed reporter unless it is null or a cancellation. Any thread.
void reportEscapedException(std::string_view taskName, const std::exception_ptr& error) noexcept;

// "the task <name> ended with an exception: <what>", the line the default reporter writes.
std::string describeEscapedException(std::string_view taskName, const std::exception_ptr& error);

}  // namespace foundation
