#pragma once
// The built-in kernel: our own JavaScript (kernel/*.js), joined into one script and compiled into the
// program by the build, so nothing is read from disk at run time.
#include <string_view>

namespace workers {

std::string_view computerKernelText();

}  // namespace workers
