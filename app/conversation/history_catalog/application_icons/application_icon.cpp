#include "app/conversation/history_catalog/application_icons/application_icon.hpp"

#include <gio/gio.h>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

ApplicationIcon ApplicationIcon::adopt(GIcon* icon) {
  if (!icon) foundation::contractViolation("ApplicationIcon needs an icon");
  return ApplicationIcon(std::shared_ptr<GIcon>(icon, [](GIcon* owned) { g_object_unref(owned); }));
}

std::string ApplicationIcon::serialized() const {
  gchar* text = g_icon_to_string(icon_.get());
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace wayfern
