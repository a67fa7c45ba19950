#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>

#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::writeTestFile;

std::string integrityReason(const MacOSOfficeToolsIntegrity::Checked& checked, std::string* path = nullptr) {
  if (checked) return "passed";
  const auto* failure = checked.error().failure();
  if (failure == nullptr || failure->kind() != MacOSOfficeToolsFailure::Case::integrity) return checked.error().text();
  const auto& integrity = std::get<MacOSOfficeToolsFailure::Integrity>(failure->payload());
  if (path != nullptr) *path = integrity.path;
  return integrity.reason;
}

// A runtime directory with two listed files and its manifest, and the settings that match it.
class OfficeToolsRuntimeIntegrityTest : public ::testing::Test {
 protected:
  OfficeToolsRuntimeIntegrityTest() {
    addFile("bin/office-tools", "#!/bin/sh\n", fs::perms(0755));
    addFile(".hidden/data.txt", "data", fs::perms(0640));
  }

  void addFile(const std::string& path, const std::string& content, fs::perms mode) {
    writeTestFile(runtime() / path, content);
    fs::permissions(runtime() / path, mode);
    manifest_.files.push_back({path, "file", static_cast<std::int64_t>(content.size()),
                               "10" + octal(static_cast<unsigned>(mode)), foundation::sha256Hex(content),
                               std::nullopt});
  }
  static std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
  }
  // Writes the manifest and gives the check whose settings match it.
  MacOSOfficeToolsIntegrity writeManifest() {
    const std::string text = foundation::writeJson(toJSON(manifest_)).value();
    writeTestFile(runtime() / "manifest.json", text);
    settings_.manifestSHA256 = foundation::sha256Hex(text);
    settings_.manifestEntryCount = static_cast<std::int64_t>(manifest_.files.size());
    return MacOSOfficeToolsIntegrity(settings_);
  }
  std::string verify() { return integrityReason(writeManifest().verifyRuntime(runtime()), &failedPath_); }

  fs::path runtime() const { return directory_.path() / "office-tools"; }

  foundation::testing::TemporaryDirectory directory_;
  OfficeToolsManifest manifest_{1, {}};
  OfficeToolsReleaseSettings settings_{};
  std::string failedPath_;
};

TEST_F(OfficeToolsRuntimeIntegrityTest, ListedRuntimePassesAndUnlistedEmptyDirectoriesAreAccepted) {
  fs::create_directories(runtime() / "empty/deeper");
  EXPECT_EQ(verify(), "passed");
}

TEST_F(OfficeToolsRuntimeIntegrityTest, ManifestItselfMustMatchItsDigestSchemaAndCount) {
  auto integrity = writeManifest();
  settings_.manifestSHA256 = std::string(64, '0');
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity(settings_).verifyRuntime(runtime()), &failedPath_),
            "manifest SHA-256 mismatch");
  EXPECT_EQ(failedPath_, (runtime() / "manifest.json").string());

  manifest_.schemaVersion = 2;
  EXPECT_EQ(verify(), "manifest schema/count mismatch");
  manifest_.schemaVersion = 1;
  writeManifest();
  settings_.manifestEntryCount += 1;
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity(settings_).verifyRuntime(runtime())),
            "manifest schema/count mismatch");

  const fs::path link = directory_.path() / "linked";
  fs::create_directory_symlink(runtime(), link);
  EXPECT_EQ(integrityReason(integrity.verifyRuntime(link)), "runtime/manifest type mismatch");
}

TEST_F(OfficeToolsRuntimeIntegrityTest, EntriesMustBeSafeUniqueFilesWithTheirTypeModeSizeAndContent) {
  for (const std::string path : {"", "/abs", "a/", "a//b", "./a", "a/../b", "bin/office-tools", "manifest.json"}) {
    auto saved = manifest_;
    manifest_.files.push_back({path, "file", 0, "100644", foundation::sha256Hex(""), std::nullopt});
    EXPECT_EQ(verify(), "invalid or duplicate entry") << path;
    EXPECT_EQ(failedPath_, path);
    manifest_ = saved;
  }
  const std::vector<std::pair<std::string, std::function<void(OfficeToolsManifest::Entry&)>>> changes = {
      {"mode digit 8", [](auto& entry) { entry.mode = "100855"; }},
      {"mode empty after the two", [](auto& entry) { entry.mode = "10"; }},
      {"other mode", [](auto& entry) { entry.mode = "100700"; }},
      {"other size", [](auto& entry) { entry.size += 1; }},
      {"upper-case digest",
       [](auto& entry) {
         for (char& c : entry.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       }},
  };
  for (const auto& [what, change] : changes) {
    auto saved = manifest_;
    change(manifest_.files[0]);
    EXPECT_EQ(verify(), "type, mode, size or SHA-256 mismatch") << what;
    EXPECT_EQ(failedPath_, "bin/office-tools");
    manifest_ = saved;
  }
  manifest_.files[1].kind = "directory";
  EXPECT_EQ(verify(), "invalid or duplicate entry");
}

TEST_F(OfficeToolsRuntimeIntegrityTest, SymbolicLinksAndUnlistedFilesAreRefused) {
  // A listed file replaced by a link to an identical file.
  writeTestFile(directory_.path() / "outside", "data");
  fs::permissions(directory_.path() / "outside", fs::perms(0640));
  fs::remove(runtime() / ".hidden/data.txt");
  fs::create_symlink(directory_.path() / "outside", runtime() / ".hidden/data.txt");
  EXPECT_EQ(verify(), "type, mode, size or SHA-256 mismatch");
  fs::remove(runtime() / ".hidden/data.txt");
  writeTestFile(runtime() / ".hidden/data.txt", "data");
  fs::permissions(runtime() / ".hidden/data.txt", fs::perms(0640));
  ASSERT_EQ(verify(), "passed");

  fs::create_symlink("../bin/office-tools", runtime() / ".hidden/alias");
  EXPECT_EQ(verify(), "unexpected file or symlink");
  EXPECT_EQ(failedPath_, ".hidden/alias");
  fs::remove(runtime() / ".hidden/alias");

  writeTestFile(runtime() / "deep/er/.extra", "");
  EXPECT_EQ(verify(), "unexpected file or symlink");
  EXPECT_EQ(failedPath_, "deep/er/.extra");
}

TEST_F(OfficeToolsRuntimeIntegrityTest, ListedExtendedAttributesMustBePresentWithTheirDigests) {
  const fs::path file = runtime() / "bin/office-tools";
  if (::lsetxattr(file.c_str(), "user.signature", "sig", 3, 0) != 0) {
    GTEST_SKIP() << "this file system refuses user extended attributes (errno " << errno << "); "
                 << "the other integrity tests still ran";
  }
  manifest_.files[0].extendedAttributes =
      std::map<std::string, std::string>{{"user.signature", foundation::sha256Hex("sig")}};
  EXPECT_EQ(verify(), "passed");
  manifest_.files[0].extendedAttributes =
      std::map<std::string, std::string>{{"user.signature", foundation::sha256Hex("other")}};
  EXPECT_EQ(verify(), "signature attribute mismatch: user.signature");
  manifest_.files[0].extendedAttributes =
      std::map<std::string, std::string>{{"user.missing", foundation::sha256Hex("")}};
  EXPECT_EQ(verify(), "getxattr user.missing errno=" + std::to_string(ENODATA));
  EXPECT_EQ(failedPath_, file.string());
  ASSERT_EQ(::lsetxattr(file.c_str(), "user.empty", "", 0, 0), 0);
  EXPECT_EQ(MacOSOfficeToolsIntegrity::extendedAttributeDigest(file, "user.empty").value(), foundation::sha256Hex(""));
}

TEST_F(OfficeToolsRuntimeIntegrityTest, ArchiveIsHashedOnlyWhenItsSizeMatchesAndDigestsNoticeCancellation) {
  const fs::path archive = directory_.path() / "office-tools.tar.xz";
  const std::string bytes(3 * MacOSOfficeToolsIntegrity::kDigestChunk + 5, 'x');
  writeTestFile(archive, bytes);
  settings_.archiveSize = static_cast<std::int64_t>(bytes.size());
  settings_.archiveSHA256 = foundation::sha256Hex(bytes);
  EXPECT_TRUE(MacOSOfficeToolsIntegrity(settings_).verifyArchive(archive));
  EXPECT_EQ(MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(archive).value(), settings_.archiveSHA256);

  fs::resize_file(archive, bytes.size() - 1);
  std::string path;
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity(settings_).verifyArchive(archive), &path),
            "archive size or SHA-256 mismatch");
  EXPECT_EQ(path, archive.string());

  std::stop_source stop;
  stop.request_stop();
  const auto cancelled = MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(archive, stop.get_token());
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().isCancellation());
  EXPECT_FALSE(MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(directory_.path() / "absent"));
}

TEST(OfficeToolsProjectionTest, ProjectionMustMirrorTheSourceExceptLinkTargets) {
  foundation::testing::TemporaryDirectory directory;
  const fs::path source = directory.path() / "source";
  const fs::path projection = directory.path() / "projection";
  for (const fs::path& root : {source, projection}) {
    writeTestFile(root / "skills/a/SKILL.md", "skill");
    writeTestFile(root / "bin/office-tools", "#!/bin/sh\n");
    fs::permissions(root / "bin/office-tools", fs::perms(0755));
  }
  fs::create_symlink("skills", source / "link");
  fs::create_symlink("elsewhere", projection / "link");
  EXPECT_TRUE(MacOSOfficeToolsIntegrity::verifyProjection(source, projection));

  fs::permissions(projection / "bin/office-tools", fs::perms(0700));
  std::string path;
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity::verifyProjection(source, projection), &path),
            "projection type/mode mismatch");
  EXPECT_EQ(path, (projection / "bin/office-tools").string());
  fs::permissions(projection / "bin/office-tools", fs::perms(0755));

  writeTestFile(projection / "skills/a/SKILL.md", "SKILL");
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity::verifyProjection(source, projection)),
            "projection content mismatch");
  writeTestFile(projection / "skills/a/SKILL.md", "skill");

  writeTestFile(projection / ".extra", "");
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity::verifyProjection(source, projection), &path),
            "unexpected projection entries");
  EXPECT_EQ(path, projection.string());
  EXPECT_EQ(integrityReason(MacOSOfficeToolsIntegrity::verifyProjection(directory.path() / "absent", projection)),
            "projection enumeration unavailable");
}

}  // namespace
}  // namespace wayfern
