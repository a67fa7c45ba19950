#pragma once
// FrontmostApplicationReading: the application whose window is active, by process and identity
// (its "bundle identifier": the desktop-file id its windows name, else the entry its WM_CLASS belongs
// to, else its WM_CLASS, else its executable's name). Main context only.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class SettingsApplication;
class WindowInventoryQueries;
class WorkspaceEvents;

struct FrontmostApplication {
  std::int32_t processID = 0;  // as the desktop gives it: possibly 0 or below, which callers reject
  std::string bundleIdentifier;
  friend bool operator==(const FrontmostApplication&, const FrontmostApplication&) = default;
};

class FrontmostApplicationReading {
 public:
  virtual ~FrontmostApplicationReading() = default;
  // Absent when no application's window is active.
  virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
};

// On the X11 desktop: the owner of the active window (XRes), named by what its windows name. The only
// desktop entry whose StartupWMClass is looked at is the settings application's, the one identity its
// callers compare with.
class DesktopFrontmostApplication final : public FrontmostApplicationReading {
 public:
  DesktopFrontmostApplication(WorkspaceEvents& workspace, WindowInventoryQueries& windows,
                              const SettingsApplication& settings);
  std::optional<FrontmostApplication> frontmostApplication() override;

 private:
  WorkspaceEvents& workspace_;
  WindowInventoryQueries& windows_;
  const SettingsApplication& settings_;
};

}  // namespace platform
