#include "app/conversation/update_buttons/update_button_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kUpdateButtonEnglish[]{
    {"update.action", "Update"},
    {"update.installLocation.action", "Can’t Update Here"},
    {"update.installLocation.instructions",
     "This copy of Corvane Talvo is installed where it cannot update itself. Install it in a folder of your "
     "own, or update it with the package manager that installed it."},
    {"update.inProgress", "Installing the update…"},
    {"update.retry", "Try the update again"},
    // One text argument: the version.
    {"update.action.version", "Update to version {}"},
    {"common.ok", "OK"},
};

}  // namespace

std::string updateButtonText(std::string_view key, WayfernLanguage language) {
  static const LocalizedTextCatalog catalog{kUpdateButtonEnglish};
  return catalog.text(key, language);
}

}  // namespace wayfern
