#pragma once
// The code identifiers the lifecycle protocol's ends expect of each other: the helper carries its own and
// expects it of another helper instance; a process-guard helper expects the application's of the
// process-lifecycle service, which expects the helper's of its peer.
#include <string_view>

namespace lifecycle_protocol {

inline constexpr std::string_view kLifecycleHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";
inline constexpr std::string_view kApplicationIdentifier = "ai.corvane.talvo";

}  // namespace lifecycle_protocol
