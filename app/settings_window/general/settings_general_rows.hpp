#pragma once
// The general page's building blocks: the setting row (title at the leading edge, control at the
// trailing one), the caption and note lines, and the permission row with its "Allow" capsule or its
// "Allowed" badge. Main thread.
#include <functional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// A line at least 28 high: the title in the interface font 14/600, at least 16 of space, the control.
GtkWidget* settingsGeneralRow(const std::string& title, GtkWidget* control);

enum class SettingsGeneralLineStyle {
  caption,         // system 12, secondary text
  failureCaption,  // system 12, red
  note,            // interface 12, secondary text
};
GtkWidget* settingsGeneralLine(const std::string& text, SettingsGeneralLineStyle style);

struct SettingsPermissionRowContents {
  const char* imageName;  // of the permission's icon
  std::string title;
  std::string detail;
  bool granted = false;
};

// The row and, while not granted, its "Allow" capsule, which runs `allow` on each click.
struct SettingsPermissionRow {
  GtkWidget* row = nullptr;
  GtkWidget* allowButton = nullptr;  // none while granted
  GtkWidget* badge = nullptr;        // none while not granted
};
SettingsPermissionRow settingsPermissionRow(const SettingsPermissionRowContents& contents, WayfernLanguage language,
                                            std::function<void()> allow);

}  // namespace wayfern
