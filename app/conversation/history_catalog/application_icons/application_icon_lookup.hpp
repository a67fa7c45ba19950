#pragma once
// Finds the icon of an installed application by its bundle identifier (its desktop-file id without
// ".desktop"); nothing when no such application is installed.
#include <optional>
#include <string_view>

#include "app/conversation/history_catalog/application_icons/application_icon.hpp"

namespace wayfern {

class ApplicationIconLookup {
 public:
  virtual ~ApplicationIconLookup() = default;
  virtual std::optional<ApplicationIcon> iconOf(std::string_view bundleIdentifier) const = 0;
};

// The desktop entries of the XDG data directories, through GIO. An entry without an icon gets the
// generic application icon. Only identifiers of the history's safe character set are looked up, so an
// identifier cannot name a file outside the applications folders.
class DesktopEntryApplicationIconLookup final : public ApplicationIconLookup {
 public:
  static constexpr std::string_view kGenericApplicationIconName = "application-x-executable";
  std::optional<ApplicationIcon> iconOf(std::string_view bundleIdentifier) const override;
};

}  // namespace wayfern
