#include "app/home_settings/settings_handle/settings_store_failure_message.hpp"

#include <fmt/format.h>

#include <variant>

#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

using Failure = SettingsStoreFailure;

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

std::string settingsFailureMessage(const Failure& failure, const std::filesystem::path& homeDirectory) {
  const auto shown = [&homeDirectory](const std::string& path) { return pathShownFromHome(path, homeDirectory); };
  const auto* operation = std::get_if<Failure::FileOperation>(&failure.payload());
  switch (failure.kind()) {
    case Failure::Case::directoryCreationFailed:
      return fmt::format("The settings folder {} cannot be created: {}. Check that its parent folder exists and "
                         "that you may write to it.",
                         shown(operation->path), foundation::errnoText(operation->code));
    case Failure::Case::metadataReadFailed:
      return fmt::format("The settings at {} cannot be inspected: {}. Check that you may open it. {}",
                         shown(operation->path), foundation::errnoText(operation->code), kFileKept);
    case Failure::Case::insecurePermissions: {
      const auto& insecure = std::get<Failure::InsecurePermissions>(failure.payload());
      return fmt::format("The settings are not used because {} is not private to you (permissions {}). It must be a "
                         "real folder or file owned by you that nobody else may use: run chmod 700 on the folder "
                         "or chmod 600 on the file, or move it aside to start again with default settings. {}",
                         shown(insecure.path), octalMode(insecure.mode), kFileKept);
    }
    case Failure::Case::fileReadFailed:
      return fmt::format("The settings file {} cannot be read: {}. Check that you may read it. {}",
                         shown(operation->path), foundation::errnoText(operation->code), kFileKept);
    case Failure::Case::fileTooLarge: {
      const auto& tooLarge = std::get<Failure::FileTooLarge>(failure.payload());
      return fmt::format("The settings file {} is {} bytes, more than a settings file can be (1,048,576 bytes). Move "
                         "it aside to start again with default settings. {}",
                         shown(tooLarge.path), tooLarge.byteCount, kFileKept);
    }
    case Failure::Case::decodingFailed:
      return fmt::format("The settings file {} is damaged or not a settings file. Move it aside to start again with "
                         "default settings. {}",
                         shown(std::get<Failure::UndecodableFile>(failure.payload()).path), kFileKept);
    case Failure::Case::unsupportedSchemaVersion: {
      const auto& versions = std::get<Failure::SchemaVersions>(failure.payload());
      return fmt::format("The settings file was written in format {}, which this version cannot read (it reads "
                         "format {}). Use the version that wrote it, or move the file aside to start again with "
                         "default settings. {}",
                         versions.found, versions.supported, kFileKept);
    }
    case Failure::Case::validation:
      return fmt::format("The settings file holds a value this version refuses ({}). Move the file aside to start "
                         "again with default settings. {}",
                         failure.code(), kFileKept);
    case Failure::Case::temporaryFileCreationFailed:
    case Failure::Case::temporaryFileWriteFailed:
    case Failure::Case::temporaryFileSyncFailed:
    case Failure::Case::atomicReplaceFailed:
    case Failure::Case::directorySyncFailed:
      return fmt::format("The settings could not be saved at {}: {}. Check the free disk space and that you may "
                         "write to the settings folder, then try again.",
                         shown(operation->path), foundation::errnoText(operation->code));
    case Failure::Case::revisionConflict:
      return "The settings changed while this change was being saved. Try the change again.";
    case Failure::Case::revisionExhausted:
      return "The settings file cannot record further changes. Move it aside to start again with default settings.";
    case Failure::Case::encodingFailed:
      return "The settings could not be written out. Try the change again.";
    case Failure::Case::threadPermissionSnapshotLimitReached:
      return "The settings hold the permissions of as many conversations as they can. Delete or archive old "
             "conversations to make room.";
  }
  return std::string(failure.code());
}

}  // namespace wayfern
