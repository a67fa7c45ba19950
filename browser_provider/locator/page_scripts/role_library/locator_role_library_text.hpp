#pragma once
// The locator's role library (locator_role_library.js), compiled in: a script body that assigns
// `module.exports = { role, name, queryAll, setBrowserWorkarounds }` to a `module` its wrapper declares.
#include <string_view>

namespace browser_provider {

std::string_view locatorRoleLibraryText();

}  // namespace browser_provider
