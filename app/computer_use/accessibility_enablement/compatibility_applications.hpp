#pragma once
// The applications the per-application preparation steps serve, named as this desktop names them (the
// identity of platform/desktop/applications: desktop-entry id, else executable). The design lists them by
// the other desktop's application identifiers; docs/linux-words.md ("Applications") gives the Linux
// application each stands for, and this table holds exactly those.
#include <optional>
#include <string_view>

namespace wayfern {

// What a listed application needs.
struct ApplicationCompatibility {
  bool assertion = false;
  bool timedRelease = false;
  bool focusPreparation = false;
  friend bool operator==(const ApplicationCompatibility&, const ApplicationCompatibility&) = default;
};

// Nothing for an application that is not listed.
std::optional<ApplicationCompatibility> applicationCompatibility(std::string_view applicationIdentity);

}  // namespace wayfern
