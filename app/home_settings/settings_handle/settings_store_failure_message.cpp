#include "app/home_settings/settings_handle/settings_store_failure_message.hpp"

#include <fmt/format.h>

#include <variant>

#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {


constexpr std::string_view kFileKept = "The settings file was left as it is.";

std::string octalMode(std::uint16_t mode) { return fmt::format("{:04o}", mode); }

}  // namespace

std::string pathShownFromHome(const std::filesystem::path& path, const std::filesystem::path& homeDirectory) {
  auto home = homeDirectory.lexically_normal();
  if (!home.has_filename()) home = home.parent_path();  // "/home/ann/" is "/home/ann"
  if (home.empty() || home == home.root_path()) return path.string();
  const auto relative = path.lexically_relative(home);
  if (relative.empty() || *relative.begin() == "..") return path.string();
  if (relative == ".") return "~";
  return (std::filesystem::path("~") / relative).string();
}

std::string settingsFailureMessage(const SettingsStoreFailure& failure, const std::filesystem::path& homeDirectory) {
  const auto shown = [&homeDirectory](const std::string& path) { return pathShownFromHome(path, homeDirectory); };
  const auto* operation = std::get_if<SettingsStoreFailure::FileOperation>(&failure.payload());
  switch (failure.kind()) {
    case SettingsStoreFailure::Case::directoryCreationFailed:
      return fmt::format("The settings folder {} cannot be created: {}. Check that its parent folder exists and "
                         "that you may write to it.",
                         shown(operation->path), foundation::errnoText(operation->code));
    case SettingsStoreFailure::Case::metadataReadFailed:
      return fmt::format("The settings at {} cannot be inspected: {}. Check that you may open it. {}",
                         shown(operation->path), foundation::errnoText(operation->code), kFileKept);
    case SettingsStoreFailure::Case::insecurePermissions: {
      const auto& insecure = std::get<SettingsStoreFailure::InsecurePermissions>(failure.payload());
      return fmt::format("The settings are not used because {} is not private to you (permissions {}). It must be a "
                         "real folder or file owned by you that nobody else may use: run chmod 700 on the folder "
                         "or chmod 600 on the file, or move it aside to start again with default settings. {}",
                         shown(insecure.path), octalMode(insecure.mode), kFileKept);
    }
    case SettingsStoreFailure::Case::fileReadFailed:
      return fmt::format("The settings file {} cannot be read: {}. Check that you may read it. {}",
                         shown(operation->path), foundation::errnoText(operation->code), kFileKept);
    case SettingsStoreFailure::Case::fileTooLarge: {
      const auto& tooLarge = std::get<SettingsStoreFailure::FileTooLarge>(failure.payload());
      return fmt::format("The settings file {} is {} bytes, more than a settings file can be (1,048,576 bytes). Move "
                         "it aside to start again with default settings. {}",
                         shown(tooLarge.path), tooLarge.byteCount, kFileKept);
    }
    case SettingsStoreFailure::Case::decodingFailed:
      return fmt::format("The settings file {} is damaged or not a settings file. Move it aside to start again with "
                         "default settings. {}",
                         shown(std::get<SettingsStoreFailure::UndecodableFile>(failure.payload()).path), kFileKept);
    case SettingsStoreFailure::Case::unsupportedSchemaVersion: {
      const auto& versions = std::get<SettingsStoreFailure::SchemaVersions>(failure.payload());
      return fmt::format("The settings file was written in format {}, which this version cannot read (it reads "
                         "format {}). Use the version that wrote it, or move the file aside to start again with "
                         "default settings. {}",
                         versions.found, versions.supported, kFileKept);
    }
    case SettingsStoreFailure::Case::validation:
      return fmt::format("The settings file holds a value this version refuses ({}). Move the file aside to start "
                         "again with default settings. {}",
                         failure.code(), kFileKept);
    case SettingsStoreFailure::Case::temporaryFileCreationFailed:
    case SettingsStoreFailure::Case::temporaryFileWriteFailed:
    case SettingsStoreFailure::Case::temporaryFileSyncFailed:
    case SettingsStoreFailure::Case::atomicReplaceFailed:
    case SettingsStoreFailure::Case::directorySyncFailed:
      return fmt::format("The settings could not be saved at {}: {}. Check the free disk space and that you may "
                         "write to the settings folder, then try again.",
                         shown(operation->path), foundation::errnoText(operation->code));
    case SettingsStoreFailure::Case::revisionConflict:
      return "The settings changed while this change was being saved. Try the change again.";
    case SettingsStoreFailure::Case::revisionExhausted:
      return "The settings file cannot record further changes. Move it aside to start again with default settings.";
    case SettingsStoreFailure::Case::encodingFailed:
      return "The settings could not be written out. Try the change again.";
    case SettingsStoreFailure::Case::threadPermissionSnapshotLimitReached:
      return "The settings hold the permissions of as many conversations as they can. Delete or archive old "
             "conversations to make room.";
  }
  return std::string(failure.code());
}

}  // namespace wayfern
