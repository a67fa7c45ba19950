#pragma once
// One page of a field's text: where it starts, what it holds and whether the text moved on since the
// caller's last page. Counts and offsets are in user-perceived characters (grapheme clusters).
#include <string>
#include <string_view>

#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"

namespace wayfern {

ComputerAccessibilityFieldReadResult readFieldPage(std::string_view fullText, const ComputerAccessibilityFieldRead& read);

}  // namespace wayfern
