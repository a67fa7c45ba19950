#pragma once
// Misuse of the concurrency kit (two waiters on a one-shot, time moved backwards) is a bug in the
// calling code, never a consequence of input: it stops the application with a message on stderr.
#include <string_view>

namespace foundation::detail {

[[noreturn]] void abortOnMisuse(std::string_view what);

}  // namespace foundation::detail
