#pragma once
// The target application's name in the interface language, read from its installed desktop entry each
// time it is asked: the entry's Name for the language's locale, else its untranslated Name. The name the
// companion captured as it opened was read in the locale the application started in, so the header asks
// here again whenever its language changes. Blocking: reads the application directories.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"
#include "platform/desktop/applications/desktop_entry_directories.hpp"

namespace wayfern {

// None when no installed entry has the desktop-file id, or the entry has no Name.
std::optional<std::string> companionApplicationName(const std::string& desktopEntryIdentifier, WayfernLanguage language,
                                                    const platform::DesktopEntryDirectories& entries = {});

}  // namespace wayfern
