#include "platform/desktop/applications/desktop_entry_directories.hpp"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kDesktopEntrySuffix = ".desktop";

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

bool isDesktopEntryIdentifier(const std::string& identifier) {
  return !identifier.empty() && identifier.find('/') == std::string::npos && identifier != "." && identifier != "..";
}

std::optional<std::string> presentText(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

}  // namespace

std::vector<std::filesystem::path> DesktopEntryDirectories::environmentDirectories() {
  std::vector<std::filesystem::path> directories;
  directories.emplace_back(std::filesystem::path(g_get_user_data_dir()) / "applications");
  for (const gchar* const* directory = g_get_system_data_dirs(); *directory != nullptr; ++directory) {
    directories.emplace_back(std::filesystem::path(*directory) / "applications");
  }
  return directories;
}

DesktopEntryDirectories::DesktopEntryDirectories() : DesktopEntryDirectories(environmentDirectories()) {}

DesktopEntryDirectories::DesktopEntryDirectories(std::vector<std::filesystem::path> directories) {
  // Canonical, so that an entry's own directory compares equal to the one it was found through.
  for (auto& directory : directories) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(directory, error);
    directories_.push_back(error ? std::move(directory) : std::move(canonical));
  }
}

std::optional<DesktopEntry> DesktopEntryDirectories::entryAt(const std::filesystem::path& path) const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  // GIO answers nothing for an entry whose program is missing.
  std::unique_ptr<GDesktopAppInfo, ObjectRelease> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info || g_desktop_app_info_get_is_hidden(info.get())) return std::nullopt;
  auto identifier = path.filename().string();
  identifier.resize(identifier.size() - kDesktopEntrySuffix.size());
  return DesktopEntry{std::move(identifier), path, presentText(g_app_info_get_name(G_APP_INFO(info.get()))),
                      presentText(g_desktop_app_info_get_startup_wm_class(info.get()))};
}

std::vector<DesktopEntry> DesktopEntryDirectories::allEntries() const {
  std::vector<DesktopEntry> entries;
  std::set<std::string> seenIdentifiers;
  for (const auto& directory : directories_) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator found(directory, error), end; !error && found != end; found.increment(error)) {
      if (found->path().extension() == kDesktopEntrySuffix) files.push_back(found->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      if (!seenIdentifiers.insert(file.filename().string()).second) continue;
      if (auto entry = entryAt(file)) entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::optional<DesktopEntry> DesktopEntryDirectories::withIdentifier(const std::string& identifier) const {
  if (!isDesktopEntryIdentifier(identifier)) return std::nullopt;
  for (const auto& directory : directories_) {
    if (auto entry = entryAt(directory / (identifier + std::string(kDesktopEntrySuffix)))) return entry;
  }
  return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryDirectories::withName(const std::string& name) const {
  for (auto& entry : allEntries()) {
    if (entry.name == name) return std::move(entry);
  }
  return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryDirectories::atPath(const std::filesystem::path& path) const {
  if (path.extension() != kDesktopEntrySuffix) return std::nullopt;
  std::error_code error;
  const auto canonical = std::filesystem::canonical(path, error);
  if (error || std::ranges::find(directories_, canonical.parent_path()) == directories_.end()) return std::nullopt;
  auto entry = entryAt(canonical);
  if (entry) entry->path = path;
  return entry;
}

std::vector<DesktopEntry> DesktopEntryDirectories::startingWindowClass(const std::string& windowClass) const {
  auto entries = allEntries();
  std::erase_if(entries, [&windowClass](const DesktopEntry& entry) { return entry.startupWindowClass != windowClass; });
  return entries;
}

}  // namespace platform
