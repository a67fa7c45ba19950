#pragma once
// DesktopEntryDirectories: the applications installed on a Linux desktop, as the desktop entries of a list
// of application directories (first the user's, `$XDG_DATA_HOME/applications`, then each of
// `$XDG_DATA_DIRS`). An entry of an earlier directory hides the entries of the same id after it; hidden
// entries and entries whose program is missing are not installed. Only files directly inside the
// directories are entries. Blocking: reads the file system on every question.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DesktopEntry {
  // The desktop-file id: the file name without ".desktop".
  std::string identifier;
  std::filesystem::path path;
  // Its Name in the process's locale.
  std::optional<std::string> name;
  // Its StartupWMClass: the WM_CLASS its windows have.
  std::optional<std::string> startupWindowClass;
  friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

class DesktopEntryDirectories {
 public:
  // The application directories of this process's environment.
  static std::vector<std::filesystem::path> environmentDirectories();
  // The directories of the environment.
  DesktopEntryDirectories();
  explicit DesktopEntryDirectories(std::vector<std::filesystem::path> directories);

  std::optional<DesktopEntry> withIdentifier(const std::string& identifier) const;
  // The first entry, in directory and file name order, whose Name is `name`.
  std::optional<DesktopEntry> withName(const std::string& name) const;
  // The entry at `path` (followed to the file it is, which must sit in one of the directories), named
  // with `path` as given.
  std::optional<DesktopEntry> atPath(const std::filesystem::path& path) const;
  // Every entry whose StartupWMClass is `windowClass`, in directory and file name order.
  std::vector<DesktopEntry> startingWindowClass(const std::string& windowClass) const;

 private:
  std::optional<DesktopEntry> entryAt(const std::filesystem::path& path) const;
  // Every installed entry, each id once.
  std::vector<DesktopEntry> allEntries() const;

  std::vector<std::filesystem::path> directories_;
};

}  // namespace platform
