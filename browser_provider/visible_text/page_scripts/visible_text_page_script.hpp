#pragma once
// The body of the visible-text page script; the host's prelude opens the function it closes.
#include <string_view>

namespace browser_provider {

std::string_view visibleTextPageScriptBody();

}  // namespace browser_provider
