#include "app/computer_use/accessibility_enablement/compatibility_applications.hpp"

#include <algorithm>
#include <array>

namespace wayfern {

namespace {

struct CompatibilityRow {
  std::string_view identity;
  bool prefix;  // any identity that begins with it
  ApplicationCompatibility needs;
};

constexpr ApplicationCompatibility kAssertion{true, false, false};
constexpr ApplicationCompatibility kTimedAssertion{true, true, false};
constexpr ApplicationCompatibility kFocusPreparation{false, false, true};

constexpr std::array<CompatibilityRow, 7> kRows{{
    // The spreadsheet: LibreOffice Calc, its Debian entry and its Flatpak entry.
    {"libreoffice-calc", false, kAssertion},
    {"org.libreoffice.LibreOffice.calc", false, kAssertion},
    // The music player: Rhythmbox, by its entry and by its executable.
    {"org.gnome.Rhythmbox3", false, kAssertion},
    {"rhythmbox", false, kAssertion},
    // A reverse-domain application id, which Linux desktop entries carry as they are.
    {"com.dovuve.meridian", true, kTimedAssertion},
    // Spotify's Linux client: its Debian package's entry and executable, and its Flatpak entry.
    {"spotify", false, kFocusPreparation},
    {"com.spotify.Client", false, kFocusPreparation},
}};

}  // namespace

std::optional<ApplicationCompatibility> applicationCompatibility(std::string_view applicationIdentity) {
  const auto row = std::ranges::find_if(kRows, [&](const CompatibilityRow& candidate) {
    return candidate.prefix ? applicationIdentity.starts_with(candidate.identity)
                            : applicationIdentity == candidate.identity;
  });
  if (row == kRows.end()) return std::nullopt;
  return row->needs;
}

}  // namespace wayfern
