#pragma once
// The helper's one failure line: "corvane-talvo-lifecycle:" and the code (no blank between) and a line
// feed, written to standard error with a single write that is neither retried nor reported. A code that
// is not reportable text is written as "failed".
#include <string>
#include <string_view>

namespace lifecycle_helper {

inline constexpr int kFailureExitStatus = 74;

std::string failureLine(std::string_view code);
void reportFailure(std::string_view code, int descriptor = 2);

}  // namespace lifecycle_helper
