#pragma once
// The style sheet of the conversation window, the recovery banner and the header buttons, made from the
// shared palette for the current colour scheme and made again when the scheme changes. Main context.
#include <string>

#include "app/conversation/shared_styles/wayfern_color.hpp"

namespace wayfern {

// "rgba(r,g,b,a)" with 8-bit components, for a style sheet.
std::string cssColor(const WayfernColor& color);
// The style sheet for one scheme.
std::string conversationWindowStyleSheet(ColorScheme scheme);
// Installs the sheet on the default display once, following later scheme changes.
void installConversationWindowStyle();

}  // namespace wayfern
