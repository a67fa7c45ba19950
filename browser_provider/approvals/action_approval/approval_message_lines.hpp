#pragma once
// The labelled lines approval messages share, and the texts of presentation members. Page texts are introduced as untrusted page content and
// shown in message-line form.
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

// "Current URL: " and the URL in message-line form, ended by a line feed.
std::string approvalCurrentURLLine(std::string_view url);

// "Element role (untrusted page content): " and the role, a line feed, "Element name (untrusted page
// content): " and the name; no line feed after the name.
std::string approvalElementLines(std::string_view role, std::string_view name);

// A string member of a presentation object: the text of `approvalPresentationText`.
foundation::Json approvalPresentationValue(std::string_view text);

}  // namespace browser_provider
