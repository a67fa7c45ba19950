#pragma once
// A broken contract (a limit below its minimum, a call off its strand, a second waiter where one is allowed,
// a library failure the installation rules out) is a bug in the calling code, never a consequence of input.
// It stops the program at once, with what was broken on standard error.
#include <cstdint>
#include <string_view>

namespace foundation {

// Writes "contract violation: <what>" and a line break to standard error, then aborts.
[[noreturn]] void contractViolation(std::string_view what);

// `value` when it is at least 1; otherwise a contract violation "<what> must be at least 1, got <value>".
std::int64_t requireAtLeastOne(std::int64_t value, std::string_view what);

}  // namespace foundation
