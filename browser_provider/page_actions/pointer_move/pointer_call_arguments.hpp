#pragma once
// The argument checks the pointer page calls share: the key set of the argument object, and a point of
// two finite numbers.
#include <initializer_list>
#include <optional>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// Every key of `required` present and no key outside `required` and `optional`.
bool hasArgumentKeys(const foundation::JsonObject& arguments, std::initializer_list<std::string_view> required,
                     std::initializer_list<std::string_view> optional);

// Both coordinates JSON numbers of any kind and finite.
std::optional<BrowserPageScrollPoint> finitePoint(const foundation::Json* x, const foundation::Json* y);

}  // namespace browser_provider
