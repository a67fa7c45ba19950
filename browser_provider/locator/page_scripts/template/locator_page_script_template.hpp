#pragma once
// The locator page script with its placeholders, compiled in from locator_page_script_template.js.
#include <string_view>

namespace browser_provider {

std::string_view locatorPageScriptTemplate();

}  // namespace browser_provider
