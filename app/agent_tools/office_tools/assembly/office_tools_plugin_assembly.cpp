#include "app/agent_tools/office_tools/assembly/office_tools_plugin_assembly.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/agent_tools/office_tools/assembly/office_tools_file_steps.hpp"
#include "app/agent_tools/office_tools/commands/macos_office_tools_command.hpp"
#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Assembled = OfficeToolsPluginAssembly::Assembled;

constexpr std::array<std::string_view, 7> kSkeletonItems = {"skills",       ".vaded-plugin", ".agents",  "plugin.json",
                                                            "package.json", "provenance",    "README.md"};

struct Skill {
  std::string_view name;
  std::string_view guidance;
  std::string_view script;  // name with its extension
  std::string_view toolFolder;
};
constexpr std::array<Skill, 3> kSkills = {{
    {"documents", "OfficeDocumentsSkill", "office_document_design.py", "scripts"},
    {"spreadsheets", "OfficeSpreadsheetsSkill", "office_sheet_design.mjs", "examples"},
    {"presentations", "OfficePresentationsSkill", "office_slide_design.mjs", "examples"},
}};

struct AuthoringFile {
  std::string_view skill;
  std::string_view folder;
  std::string_view name;
  std::string_view extension;
};
constexpr std::array<AuthoringFile, 10> kAuthoringFiles = {{
    {"documents", "scripts", "office_doc", "py"},
    {"documents", "scripts", "office_themes", "json"},
    {"documents", "scripts", "office_charts", "py"},
    {"spreadsheets", "examples", "office_sheet", "mjs"},
    {"spreadsheets", "examples", "office_themes", "json"},
    {"spreadsheets", "examples", "office_formula_cache", "py"},
    {"spreadsheets", "examples", "office_workbook_review", "mjs"},
    {"presentations", "examples", "office_deck", "mjs"},
    {"presentations", "examples", "office_themes", "json"},
    {"presentations", "examples", "office_charts", "py"},
}};

constexpr std::array<std::string_view, 2> kDesignArchives = {"OfficeDezuzorad.tar", "ZoduvoRuzazeraz.tar"};
constexpr std::array<std::string_view, 3> kPluginManifests = {".vaded-plugin/plugin.json", "plugin.json",
                                                              "package.json"};

std::unexpected<OfficeToolsStepError> integrity(std::string path, std::string_view reason) {
  return std::unexpected(
      OfficeToolsStepError(MacOSOfficeToolsFailure::integrity(std::move(path), std::string(reason))));
}

Assembled writePlainFile(const fs::path& file, std::string_view text) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.close();
  if (!stream) return officeToolsFileError("cannot write", file, errno);
  return {};
}

std::expected<std::string, OfficeToolsStepError> readFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return officeToolsFileError("cannot read", file, errno);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) return officeToolsFileError("cannot read", file, errno);
  return text;
}

Assembled setPermissions(const fs::path& file, fs::perms permissions) {
  std::error_code error;
  fs::permissions(file, permissions, error);
  if (error) return officeToolsFileError("cannot set the permissions of", file, error);
  return {};
}

fs::path resourceFile(const fs::path& directory, std::string_view name, std::string_view extension) {
  return directory / (std::string(name) + "." + std::string(extension));
}

Assembled copyAppResource(const fs::path& resources, std::string_view name, std::string_view extension,
                          const fs::path& destination) {
  const fs::path source = resourceFile(resources, name, extension);
  std::error_code error;
  if (!fs::is_regular_file(source, error)) {
    return integrity(std::string(name) + "." + std::string(extension),
                     OfficeToolsPluginAssembly::kMissingResourceReason);
  }
  if (!fs::copy_file(source, destination, fs::copy_options::none, error)) {
    return officeToolsFileError("cannot copy " + source.string() + " to", destination, error);
  }
  return setPermissions(destination, fs::perms(0644));
}

// Steps before the design archives: skeleton, launcher, fonts, guidance, scripts and data.
Assembled prepareFiles(const fs::path& runtimeRoot, const fs::path& plugin,
                       const OfficeToolsPluginAssembly::Resources& resources) {
  if (auto made = makeOfficeToolsDirectory(plugin, false); !made) return made;
  for (std::string_view item : kSkeletonItems) {
    std::error_code error;
    const fs::path source = runtimeRoot / item;
    if (!fs::exists(fs::symlink_status(source, error))) return officeToolsFileError("cannot copy", source, ENOENT);
    fs::copy(source, plugin / item, fs::copy_options::recursive, error);
    if (error) return officeToolsFileError("cannot copy " + source.string() + " to", plugin / item, error);
  }

  if (auto made = makeOfficeToolsDirectory(plugin / "bin", false); !made) return made;
  const fs::path launcher = plugin / "bin" / "office-tools";
  if (auto written = writePlainFile(launcher, officeToolsLauncherText(runtimeRoot)); !written) return written;
  if (auto set = setPermissions(launcher, fs::perms(0755)); !set) return set;

  if (auto made = makeOfficeToolsDirectory(plugin / "fontconfig", false); !made) return made;
  const fs::path fonts = plugin / "fontconfig" / "fonts.conf";
  if (auto copied = copyAppResource(resources.directory, "OfficeFontconfig", "conf", fonts); !copied) return copied;
  auto template_ = readFile(fonts);
  if (!template_) return std::unexpected(template_.error());
  const auto rewritten = foundation::writeFileAtomically(
      fonts, officeToolsFontConfiguration(*template_, resources.fontFolder), {.mode = 0644});
  if (!rewritten) return std::unexpected(OfficeToolsStepError::platform(rewritten.error().describe()));

  for (const Skill& skill : kSkills) {
    const fs::path folder = plugin / "skills" / skill.name;
    if (auto moved = moveWithoutReplacing(folder / "SKILL.md", folder / "upstream-guidance.md"); !moved) return moved;
    if (auto copied = copyAppResource(resources.directory, skill.guidance, "md", folder / "SKILL.md"); !copied) {
      return copied;
    }
    std::error_code error;
    fs::create_directories(folder / skill.toolFolder, error);
    if (error) return officeToolsFileError("cannot create the directory", folder / skill.toolFolder, error);
    const fs::path script(skill.script);
    const std::string extension = script.extension().string().substr(1);
    if (auto copied = copyAppResource(resources.directory, script.stem().string(), extension,
                                      folder / skill.toolFolder / skill.script);
        !copied) {
      return copied;
    }
  }
  for (const AuthoringFile& file : kAuthoringFiles) {
    const fs::path destination =
        plugin / "skills" / file.skill / file.folder / (std::string(file.name) + "." + std::string(file.extension));
    if (auto copied = copyAppResource(resources.directory, file.name, file.extension, destination); !copied) {
      return copied;
    }
  }
  return {};
}

// The design archive's file once its digest is the pinned one.
std::expected<fs::path, OfficeToolsStepError> pinnedDesignArchive(const fs::path& resources, std::string_view name,
                                                                  const std::string& pinnedDigest) {
  const fs::path archive = resourceFile(resources, name, "gz");
  std::error_code error;
  if (!fs::is_regular_file(archive, error)) {
    return integrity(std::string(name) + ".gz", OfficeToolsPluginAssembly::kDesignResourceReason);
  }
  auto digest = MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(archive);
  if (!digest) return std::unexpected(digest.error());
  if (*digest != pinnedDigest) {
    return integrity(std::string(name) + ".gz", OfficeToolsPluginAssembly::kDesignResourceReason);
  }
  return archive;
}

// The plugin's manifests carry the plugin version; shared-runtime.json names the runtime it belongs to.
Assembled writeManifests(const fs::path& runtimeRoot, const fs::path& plugin,
                         const OfficeToolsReleaseSettings& settings) {
  const foundation::JsonWriteOptions options{.escapeSlash = true};
  for (std::string_view name : kPluginManifests) {
    const fs::path file = plugin / name;
    auto text = readFile(file);
    if (!text) return std::unexpected(text.error());
    auto json = foundation::readJson(*text);
    if (!json) {
      return std::unexpected(OfficeToolsStepError::platform("cannot parse " + file.string() + ": " +
                                                            std::string(foundation::describe(json.error()))));
    }
    auto* object = json->ifObject();
    if (object == nullptr) return integrity(file.string(), OfficeToolsPluginAssembly::kManifestNotObjectReason);
    (*object)["version"] = foundation::Json(kOfficeToolsPluginVersion);
    auto written = foundation::writeJson(*json, options);
    if (!written) return std::unexpected(OfficeToolsStepError::platform("cannot write " + file.string()));
    if (auto saved = writePlainFile(file, *written); !saved) return saved;
  }
  std::string root = runtimeRoot.string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const foundation::Json record(foundation::JsonObject{
      {"version", foundation::Json(kOfficeToolsReleaseVersion)},
      {"pluginVersion", foundation::Json(kOfficeToolsPluginVersion)},
      {"runtimeRoot", foundation::Json(root)},
      {"archiveSHA256", foundation::Json(settings.archiveSHA256)},
      {"manifestSHA256", foundation::Json(settings.manifestSHA256)},
  });
  auto written = foundation::writeJson(record, options);
  if (!written) return std::unexpected(OfficeToolsStepError::platform("cannot write shared-runtime.json"));
  return writePlainFile(plugin / "shared-runtime.json", *written);
}

}  // namespace

std::string officeToolsLauncherText(const fs::path& runtimeRoot) {
  std::string quoted = "'";
  for (char character : (runtimeRoot / "bin" / "office-tools").string()) {
    if (character == '\'') {
      quoted += "'\\''";
    } else {
      quoted += character;
    }
  }
  quoted += "'";
  return "#!/bin/sh\n"
         "plugin_root=$(CDPATH= cd -- \"$(dirname -- \"$0\")/..\" && pwd) || exit 1\n"
         "export FONTCONFIG_FILE=\"${FONTCONFIG_FILE:-$plugin_root/fontconfig/fonts.conf}\"\n"
         "exec " +
         quoted + " \"$@\"\n";
}

std::string officeToolsFontConfiguration(std::string_view text, const fs::path& fontFolder) {
  std::string escaped;
  for (char character : fontFolder.string()) {
    switch (character) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += character;
    }
  }
  std::string result;
  const std::string_view placeholder = OfficeToolsPluginAssembly::kFontFolderPlaceholder;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(placeholder, start)) != std::string_view::npos;
       start = found + placeholder.size()) {
    result.append(text.substr(start, found - start));
    result += escaped;
  }
  result.append(text.substr(start));
  return result;
}

std::expected<fs::path, platform::LocationFailure> userFontFolder(const platform::ApplicationLocations& locations) {
  auto dataHome = locations.dataHome();
  if (!dataHome) return std::unexpected(dataHome.error());
  return *dataHome / "fonts";
}

OfficeToolsPluginAssembly::OfficeToolsPluginAssembly(const boost::asio::any_io_executor& executor,
                                                     foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                                     Resources resources, OfficeToolsReleaseSettings settings)
    : executor_(executor),
      clock_(clock),
      blocking_(blocking),
      resources_(std::move(resources)),
      settings_(std::move(settings)) {}

boost::asio::awaitable<Assembled> OfficeToolsPluginAssembly::assemblePlugin(MacOSOfficeToolsInstallation installation,
                                                                            fs::path destination) {
  const fs::path runtimeRoot = installation.runtimeRoot;
  const Resources resources = resources_;
  auto preparing = blocking_.run(
      [runtimeRoot, destination, resources] { return prepareFiles(runtimeRoot, destination, resources); });
  if (auto prepared = co_await std::move(preparing); !prepared) co_return prepared;

  for (std::size_t index = 0; index < kDesignArchives.size(); ++index) {
    const std::string_view name = kDesignArchives[index];
    const std::string pinned = settings_.designArchiveSHA256[index];
    auto checking = blocking_.run(
        [directory = resources.directory, name, pinned] { return pinnedDesignArchive(directory, name, pinned); });
    auto archive = co_await std::move(checking);
    if (!archive) co_return std::unexpected(archive.error());
    // Without --no-same-owner a superuser's run would hand the files to the archive's owners.
    std::vector<std::string> arguments{"--no-same-owner", "-xzf", archive->string(), "-C", destination.string()};
    MacOSOfficeToolsCommand command(executor_, clock_);
    if (auto ran = co_await command.run("/usr/bin/tar", std::move(arguments), destination.parent_path()); !ran) {
      co_return ran;
    }
  }

  const OfficeToolsReleaseSettings settings = settings_;
  auto writing = blocking_.run(
      [runtimeRoot, destination, settings] { return writeManifests(runtimeRoot, destination, settings); });
  co_return co_await std::move(writing);
}

}  // namespace wayfern
