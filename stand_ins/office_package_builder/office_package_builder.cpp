#include "stand_ins/office_package_builder/office_package_builder.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace stand_ins {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kCodeManifestPath = "runtime/code-signing.json";
constexpr std::string_view kOfficeApplication =
    "runtime/dependencies/native/libreoffice-headless/libreoffice/LibreOfficeDev.app";

struct SignedProgram {
  std::string path;
  std::string_view identifier;
};

std::vector<SignedProgram> signedPrograms() {
  return {{"runtime/dependencies/node/bin/node", "office-tools.node"},
          {"runtime/dependencies/python/bin/python3.12", "office-tools.python3.12"},
          {std::string(kOfficeApplication) + "/Contents/MacOS/soffice", "office-tools.office-application"},
          {std::string(kOfficeApplication) + "/Contents/CodeResources", "office-tools.office-application.ticket"}};
}

void writeFile(const fs::path& path, std::string_view content, unsigned mode = 0644) {
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  fs::permissions(path, fs::perms(mode));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return content;
}

std::string jsonText(const Json& value) {
  auto text = foundation::writeJson(value);
  if (!text) throw std::runtime_error("a JSON record could not be written");
  return *text;
}

// GNU tar with sorted names, fixed times and owners, compressed by `compressor` (run without a time
// stamp or threads of its own, so the bytes do not change between runs).
void runTar(const std::vector<std::string>& operation, std::string_view compressor) {
  std::vector<std::string> arguments{"--sort=name", "--mtime=@0", "--owner=0", "--group=0", "--numeric-owner",
                                     "--use-compress-program=" + std::string(compressor)};
  arguments.insert(arguments.end(), operation.begin(), operation.end());
  auto child = platform::ChildProcess::spawn("/usr/bin/tar", arguments, {"PATH=/usr/bin:/bin"});
  if (!child) throw std::runtime_error("tar did not start");
  const auto ended = child->waitForExit(std::chrono::seconds(60));
  if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited || (*ended)->status != 0) {
    throw std::runtime_error("tar failed on " + operation.back());
  }
}

// Directories get 0755 whatever the umask, so the archive's modes are the same everywhere.
void fixDirectoryModes(const fs::path& root) {
  fs::permissions(root, fs::perms(0755));
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_directory()) fs::permissions(item.path(), fs::perms(0755));
  }
}

std::string teamIdentifier(const std::vector<std::uint8_t>& publicKey) {
  std::string team = foundation::sha256Hex(publicKey).substr(0, 10);
  std::ranges::transform(team, team.begin(), [](char character) { return static_cast<char>(std::toupper(character)); });
  return team;
}

void writeSignedCodeManifest(const fs::path& runtime, const FeedSigningKey& key) {
  JsonArray entries;
  for (const SignedProgram& program : signedPrograms()) {
    const std::string content = "program " + std::string(program.identifier) + "\n";
    writeFile(runtime / program.path, content, 0755);
    entries.emplace_back(JsonObject{{"path", Json(program.path)},
                                    {"identifier", Json(std::string(program.identifier))},
                                    {"sha256", Json(foundation::sha256Hex(content))},
                                    {"flags", Json(JsonArray{})}});
  }
  const std::string text = jsonText(Json(JsonObject{{"version", Json(std::int64_t{1})},
                                                    {"team", Json(teamIdentifier(key.publicKey()))},
                                                    {"entries", Json(std::move(entries))}}));
  writeFile(runtime / kCodeManifestPath, text);
  writeFile(runtime / (std::string(kCodeManifestPath) + ".sig"), key.sign(text));
}

struct Listing {
  std::string text;
  std::int64_t entries = 0;
};

// "manifest.json": every regular file in name order, with its mode as "10" and four octal digits.
Listing writeFileManifest(const fs::path& runtime, bool attributeSet) {
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(runtime)) {
    if (item.is_regular_file()) files.push_back(fs::relative(item.path(), runtime));
  }
  std::ranges::sort(files);
  JsonArray listed;
  for (const fs::path& file : files) {
    struct stat status {};
    if (::lstat((runtime / file).c_str(), &status) != 0) throw std::runtime_error("cannot stat " + file.string());
    char mode[8];
    std::snprintf(mode, sizeof mode, "10%04o", static_cast<unsigned>(status.st_mode & 07777));
    const std::string content = readFile(runtime / file);
    JsonObject entry{{"path", Json(file.generic_string())},
                     {"kind", Json(std::string("file"))},
                     {"size", Json(static_cast<std::int64_t>(content.size()))},
                     {"mode", Json(std::string(mode))},
                     {"sha256", Json(foundation::sha256Hex(content))}};
    if (attributeSet && file == "provenance") {
      const Json digest(foundation::sha256Hex(kOfficePackageAttributeValue));
      entry.emplace("extendedAttributes", Json(JsonObject{{std::string(kOfficePackageAttributeName), digest}}));
    }
    listed.emplace_back(std::move(entry));
  }
  const Json manifest(JsonObject{{"schemaVersion", Json(std::int64_t{1})}, {"files", Json(std::move(listed))}});
  Listing listing{jsonText(manifest), static_cast<std::int64_t>(files.size())};
  writeFile(runtime / "manifest.json", listing.text);
  return listing;
}

// The runtime tree; whether "provenance" took the attribute asked for.
bool writeRuntimeTree(const fs::path& runtime, const FeedSigningKey& key, bool extendedAttribute) {
  writeFile(runtime / "bin/office-tools", kOfficeRuntimeLauncherText, 0755);
  for (const char* skill : {"documents", "spreadsheets", "presentations"}) {
    writeFile(runtime / "skills" / skill / "SKILL.md", std::string("upstream guidance of ") + skill + "\n");
  }
  writeFile(runtime / ".vaded-plugin/plugin.json", R"({"name":"office-tools","version":"0.2.1"})");
  writeFile(runtime / ".agents/plugins/marketplace.json",
            R"({"name":"office-tools-local","plugins":[{"name":"office-tools","source":"./"}]})");
  writeFile(runtime / "plugin.json", R"({"name":"office-tools"})");
  writeFile(runtime / "package.json", R"({"name":"office-tools","version":"0.0.0","repository":"a/b"})");
  writeFile(runtime / "provenance", "stand-in package\n");
  const bool attributeSet =
      extendedAttribute && ::setxattr((runtime / "provenance").c_str(), kOfficePackageAttributeName.data(),
                                      kOfficePackageAttributeValue.data(), kOfficePackageAttributeValue.size(), 0) == 0;
  writeFile(runtime / "README.md", "Stand-in office tools\n");
  writeSignedCodeManifest(runtime, key);
  return attributeSet;
}

// The authoring resources; the digests of the two design archives.
std::array<std::string, 2> writeResources(const fs::path& resources, const fs::path& workspace) {
  writeFile(resources / "OfficeFontconfig.conf",
            "<fontconfig><dir>__USER_FONTS__</dir><dir>__USER_FONTS__/x</dir></fontconfig>\n");
  for (const char* name : {"OfficeDocumentsSkill", "OfficeSpreadsheetsSkill", "OfficePresentationsSkill"}) {
    writeFile(resources / (std::string(name) + ".md"), std::string("guidance ") + name + "\n");
  }
  for (const char* name : {"office_document_design.py", "office_sheet_design.mjs", "office_slide_design.mjs",
                           "office_doc.py", "office_themes.json", "office_charts.py", "office_sheet.mjs",
                           "office_formula_cache.py", "office_workbook_review.mjs", "office_deck.mjs"}) {
    writeFile(resources / name, std::string("content of ") + name + "\n");
  }
  std::array<std::string, 2> digests;
  const std::array<const char*, 2> designs = {"OfficeDezuzorad.tar", "ZoduvoRuzazeraz.tar"};
  for (std::size_t index = 0; index < designs.size(); ++index) {
    const fs::path tree = workspace / ("design-" + std::to_string(index));
    writeFile(tree / "design" / (std::string(designs[index]) + ".txt"), "design resource\n");
    fixDirectoryModes(tree);
    const fs::path archive = resources / (std::string(designs[index]) + ".gz");
    runTar({"-cf", archive.string(), "-C", tree.string(), "design"}, "gzip -n");
    digests[index] = foundation::sha256Hex(readFile(archive));
  }
  return digests;
}

}  // namespace

std::string officeRuntimeDirectoryName(std::string_view platform) {
  return "office-tools-" + std::string(kOfficePackageVersion) + "-" + std::string(platform);
}

OfficePackage buildOfficePackage(const OfficePackageRequest& request) {
  const FeedSigningKey key = FeedSigningKey::fromSeed(request.seed);
  const std::string top = officeRuntimeDirectoryName(request.platform);
  // Only what an earlier build wrote goes: a mistaken output folder loses nothing else.
  for (const std::string& name : {std::string("package-tree"), std::string("resources"), std::string("design-0"),
                                  std::string("design-1"), top + ".tar.xz", std::string("release-settings.json")}) {
    fs::remove_all(request.output / name);
  }

  OfficePackage package;
  package.runtime = request.output / "package-tree" / top;
  package.extendedAttribute = writeRuntimeTree(package.runtime, key, request.extendedAttribute);
  const Listing listing = writeFileManifest(package.runtime, package.extendedAttribute);
  fixDirectoryModes(package.runtime);
  package.archive = request.output / (top + ".tar.xz");
  std::vector<std::string> operation{"-cf", package.archive.string(), "-C", package.runtime.parent_path().string(),
                                     top};
  // Attributes need the POSIX format, whose extended headers would carry the process number and times.
  if (package.extendedAttribute) {
    operation.insert(operation.begin(),
                     {"--xattrs", "--pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime"});
  }
  runTar(operation, "xz -T1");
  const std::string archive = readFile(package.archive);

  package.resources = request.output / "resources";
  const auto designs = writeResources(package.resources, request.output);
  package.settings = request.output / "release-settings.json";
  writeFile(package.settings,
            jsonText(Json(JsonObject{
                {"archiveSize", Json(static_cast<std::int64_t>(archive.size()))},
                {"archiveSHA256", Json(foundation::sha256Hex(archive))},
                {"manifestSHA256", Json(foundation::sha256Hex(listing.text))},
                {"manifestEntryCount", Json(listing.entries)},
                {"teamIdentifier", Json(teamIdentifier(key.publicKey()))},
                {"codeSigningPublicKey", Json(foundation::lowercaseHex(key.publicKey()))},
                {"designArchiveSHA256", Json(JsonArray{Json(designs[0]), Json(designs[1])})}})) +
                "\n");
  return package;
}

}  // namespace stand_ins
