#pragma once
// Tests only: a stand-in office tools package built in a temporary directory. A runtime tree in the
// layout the installer expects (launcher, plugin skeleton, the three signed executables and the ticket,
// a code manifest signed with a key made here, a manifest of every file), packed as a deterministic
// tar.xz by GNU tar; the application resources of the plugin assembly with two design archives; and
// the release settings that match all of it.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"
#include "app/agent_tools/office_tools/lock/office_tools_runtime_signatures.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/child_process.hpp"

namespace wayfern::office_tools_testing {

namespace fs = std::filesystem;

// The runtime's launcher prints the font configuration it was given and each argument in brackets.
inline constexpr const char* kRuntimeLauncherText =
    "#!/bin/sh\necho \"FONTCONFIG_FILE=$FONTCONFIG_FILE\"\nfor argument in \"$@\"; do echo \"[$argument]\"; done\n";
inline constexpr const char* kFontTemplate =
    "<fontconfig><dir>__USER_FONTS__</dir><dir>__USER_FONTS__/x</dir></fontconfig>\n";

inline void runTar(const std::vector<std::string>& arguments) {
  auto child = platform::ChildProcess::spawn("/usr/bin/tar", arguments, {"PATH=/usr/bin:/bin"});
  if (!child) throw std::runtime_error("tar did not start");
  const auto ended = child->waitForExit(std::chrono::seconds(60));
  if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited || (*ended)->status != 0) {
    throw std::runtime_error("tar failed");
  }
}

inline void writeFile(const fs::path& path, const std::string& content, unsigned mode = 0644) {
  foundation::testing::writeTestFile(path, content);
  fs::permissions(path, fs::perms(mode));
}

inline std::vector<std::string> deterministicTar() {
  return {"--sort=name", "--mtime=@0", "--owner=0", "--group=0", "--numeric-owner"};
}

struct StandInPackage {
  fs::path archive;    // office-tools.tar.xz
  fs::path resources;  // the application's resources of the assembly
  OfficeToolsReleaseSettings settings;
  bool extendedAttribute = false;  // whether "provenance" carries kAttributeName (the file system allowed it)
};

inline constexpr const char* kAttributeName = "user.office-tools.origin";
inline constexpr std::string_view kAttributeValue = "stand-in";

inline void writeRuntimeTree(const fs::path& runtime, OfficeToolsReleaseSettings& settings, bool& extendedAttribute) {
  writeFile(runtime / "bin/office-tools", kRuntimeLauncherText, 0755);
  for (const char* skill : {"documents", "spreadsheets", "presentations"}) {
    writeFile(runtime / "skills" / skill / "SKILL.md", std::string("upstream guidance of ") + skill + "\n");
  }
  writeFile(runtime / ".vaded-plugin/plugin.json", R"({"name":"office-tools","version":"0.2.1"})");
  writeFile(runtime / ".agents/plugins/marketplace.json", R"({"name":"office-tools-local","plugins":[]})");
  writeFile(runtime / "plugin.json", R"({"name":"office-tools"})");
  writeFile(runtime / "package.json", R"({"name":"office-tools","version":"0.0.0","repository":"a/b"})");
  writeFile(runtime / "provenance", "stand-in package\n");
  if (extendedAttribute) {
    extendedAttribute = ::setxattr((runtime / "provenance").c_str(), kAttributeName, kAttributeValue.data(),
                                   kAttributeValue.size(), 0) == 0;
  }
  writeFile(runtime / "README.md", "Stand-in office tools\n");

  const auto maker = generateCodeSigningKeyPair().value();
  VadedCodeSigningManifest code{codeSigningTeamIdentifier(maker.publicKey), {}};
  const auto sign = [&](std::string_view path, std::string_view identifier) {
    const std::string content = "program " + std::string(identifier) + "\n";
    writeFile(runtime / path, content, 0755);
    code.entries.push_back(
        {std::string(path), std::string(identifier), *VadedRuntimeDigest::make(foundation::sha256Hex(content)), false});
  };
  for (const auto& subject : kOfficeToolsSignatureSubjects) sign(subject.path, subject.identifier);
  sign(std::string(kOfficeToolsApplicationPath) + "/Contents/CodeResources", kOfficeToolsTicketIdentifier);
  if (!writeSignedVadedCodeSigningManifest(code, maker.privateKey, runtime / kOfficeToolsCodeManifestPath)) {
    throw std::runtime_error("the code manifest was not signed");
  }
  settings.codeSigningPublicKey = foundation::lowercaseHex(maker.publicKey);
  settings.teamIdentifier = codeSigningTeamIdentifier(maker.publicKey);

  OfficeToolsManifest manifest{1, {}};
  for (const auto& item : fs::recursive_directory_iterator(runtime)) {
    if (!item.is_regular_file()) continue;
    struct stat status {};
    ::lstat(item.path().c_str(), &status);
    char mode[8];
    std::snprintf(mode, sizeof mode, "10%04o", static_cast<unsigned>(status.st_mode & 07777));
    const std::string content = foundation::testing::readTestFile(item.path());
    std::optional<std::map<std::string, std::string>> attributes;
    if (extendedAttribute && item.path().filename() == "provenance") {
      attributes.emplace(std::map<std::string, std::string>{{kAttributeName, foundation::sha256Hex(kAttributeValue)}});
    }
    manifest.files.push_back({fs::relative(item.path(), runtime).string(), "file",
                              static_cast<std::int64_t>(content.size()), mode, foundation::sha256Hex(content),
                              attributes});
  }
  const std::string manifestText = foundation::writeJson(toJSON(manifest)).value();
  writeFile(runtime / "manifest.json", manifestText);
  settings.manifestSHA256 = foundation::sha256Hex(manifestText);
  settings.manifestEntryCount = static_cast<std::int64_t>(manifest.files.size());
}

inline void writeResources(const fs::path& resources, const fs::path& workspace, OfficeToolsReleaseSettings& settings) {
  writeFile(resources / "OfficeFontconfig.conf", kFontTemplate);
  for (const char* name : {"OfficeDocumentsSkill", "OfficeSpreadsheetsSkill", "OfficePresentationsSkill"}) {
    writeFile(resources / (std::string(name) + ".md"), std::string("guidance ") + name + "\n");
  }
  for (const char* name : {"office_document_design.py", "office_sheet_design.mjs", "office_slide_design.mjs",
                           "office_doc.py", "office_themes.json", "office_charts.py", "office_sheet.mjs",
                           "office_formula_cache.py", "office_workbook_review.mjs", "office_deck.mjs"}) {
    writeFile(resources / name, std::string("content of ") + name + "\n", 0600);
  }
  const char* designs[] = {"OfficeDezuzorad.tar", "ZoduvoRuzazeraz.tar"};
  for (int index = 0; index < 2; ++index) {
    const fs::path tree = workspace / ("design-" + std::to_string(index));
    writeFile(tree / "design" / (std::string(designs[index]) + ".txt"), "design resource\n");
    const fs::path archive = resources / (std::string(designs[index]) + ".gz");
    auto arguments = deterministicTar();
    arguments.insert(arguments.end(), {"-czf", archive.string(), "-C", tree.string(), "design"});
    runTar(arguments);
    settings.designArchiveSHA256[static_cast<std::size_t>(index)] =
        foundation::sha256Hex(foundation::testing::readTestFile(archive));
  }
}

// With `extendedAttribute`, one file carries a user attribute, listed in the manifest, where the file
// system takes one (the package's `extendedAttribute` says whether it did).
inline StandInPackage buildStandInPackage(const fs::path& workspace, bool extendedAttribute = false) {
  StandInPackage package;
  const fs::path tree = workspace / "package-tree";
  package.extendedAttribute = extendedAttribute;
  writeRuntimeTree(tree / officeToolsRuntimeDirectoryName(), package.settings, package.extendedAttribute);
  package.archive = workspace / "office-tools.tar.xz";
  auto arguments = deterministicTar();
  if (package.extendedAttribute) arguments.push_back("--xattrs");
  arguments.insert(arguments.end(),
                   {"-cJf", package.archive.string(), "-C", tree.string(), officeToolsRuntimeDirectoryName()});
  runTar(arguments);
  const std::string archiveBytes = foundation::testing::readTestFile(package.archive);
  package.settings.archiveSize = static_cast<std::int64_t>(archiveBytes.size());
  package.settings.archiveSHA256 = foundation::sha256Hex(archiveBytes);
  package.resources = workspace / "resources";
  writeResources(package.resources, workspace, package.settings);
  return package;
}

}  // namespace wayfern::office_tools_testing
