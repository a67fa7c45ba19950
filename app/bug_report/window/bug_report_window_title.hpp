#pragma once
// The report window's title in each interface language.
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string_view bugReportWindowTitle(WayfernLanguage language);

}  // namespace wayfern
