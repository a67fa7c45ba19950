#include "app/shared_ui/style/warning_banner_style.hpp"

#include <string>

#include "app/shared_ui/style/theme_style_sheet.hpp"

namespace wayfern {

void installWarningBannerStyle() {
  // The same amber tint reads on both schemes.
  installThemeStyleSheet("warning-banner-style", [](ColorScheme) -> std::string {
    return ".agent-runtime-recovery-banner, .settings-notice-banner { background-color: rgba(255,149,0,0.12);"
           " border-radius: 10px; padding: 12px; }\n";
  });
}

}  // namespace wayfern
