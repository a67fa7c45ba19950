#pragma once
// SettingsApplication: the desktop's settings application in which the user grants a permission, as
// the application's configuration names it by its desktop-file id ("org.example.Settings.desktop").
// It is launched through its installed desktop entry (GIO), and recognised on screen by the identity
// rule of the desktop: the id its windows name (`_GTK_APPLICATION_ID`), else the entry's
// StartupWMClass as their WM_CLASS. Main context only; a launch spawns the program and returns.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace platform {

// Why the settings application could not be opened: none is configured (or no installed entry has the
// configured id), or the desktop failed to start it.
FOUNDATION_NAMED_ENUM(SettingsApplicationOpenFailure, unavailable, rejected);

struct SettingsApplicationLaunch {
  std::optional<int> processID;  // as the launcher reports it, when it does
};

class SettingsApplication {
 public:
  // `launchEnvironment` ("NAME=value") is set for the launched program on top of this process's own.
  SettingsApplication(std::optional<std::string> desktopFileID, std::vector<std::string> launchEnvironment = {});

  // The id without ".desktop", as windows name it; empty when none is configured.
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  std::expected<SettingsApplicationLaunch, SettingsApplicationOpenFailure> open() const;
  // Whether a window naming `applicationID` and `windowClass` belongs to this application.
  bool ownsWindowNaming(const std::optional<std::string>& applicationID,
                        const std::optional<std::string>& windowClass) const;

 private:
  std::optional<std::string> desktopFileID_;
  std::string bundleIdentifier_;
  std::vector<std::string> launchEnvironment_;
};

}  // namespace platform
