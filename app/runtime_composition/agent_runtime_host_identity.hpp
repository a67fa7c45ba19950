#pragma once
// The host identity text: the first part of the developer instructions of every thread. It tells the
// model which product hosts it and how the host's tools, permissions, files and messages work.
#include <string_view>

namespace wayfern {

std::string_view agentRuntimeHostIdentityText();

}  // namespace wayfern
