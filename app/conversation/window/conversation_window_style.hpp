#pragma once
// The style sheet of the conversation window, its history column and the header buttons, made from the
// shared palette for the current colour scheme and made again when the scheme changes. Main context.
#include <string>

#include "app/conversation/history_list/views/home_history_palette.hpp"
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The style sheet for one scheme.
std::string conversationWindowStyleSheet(ColorScheme scheme);
// Installs the sheet on the default display once, following later scheme changes.
void installConversationWindowStyle();

}  // namespace wayfern
