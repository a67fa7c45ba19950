#pragma once
// What the person is told when the settings cannot be read or saved: what is wrong, where, and what to
// do about it. Paths below the home directory are shown from "~", so the text can be copied into a
// report without naming the home directory.
#include <filesystem>
#include <string>

#include "app/shared_values/settings_store_failure.hpp"

namespace wayfern {

// `path` with a leading `homeDirectory` replaced by "~"; unchanged when it lies elsewhere or the home
// directory is empty.
std::string pathShownFromHome(const std::filesystem::path& path, const std::filesystem::path& homeDirectory);

// One or two sentences; the settings file is never changed by what went wrong, and the text says so
// where a person might fear losing it.
std::string settingsFailureMessage(const SettingsStoreFailure& failure, const std::filesystem::path& homeDirectory);

}  // namespace wayfern
