#include "app/home_settings/settings_store/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/failing_files.hpp"

namespace wayfern {
namespace {

using foundation::testing::permissionBits;
using Failure = SettingsStoreFailure;
using testing::settingsFixtureText;
using Stage = foundation::AtomicWriteFailure::Stage;

constexpr std::string_view kDefaultFileBytes =
    R"({"revision":{"rawValue":1},"schemaVersion":13,"values":{"globalShortcut":"doubleOption",)"
    R"("hasConfirmedMascotHide":false,"hasShownFullscreenMascotHandoffHint":false,"isMascotVisible":true,)"
    R"("languagePreference":"followSystem","preferredModelService":"corvane","theme":"followSystem",)"
    R"("threadPermissionRecoverySnapshots":[]}})";

// A valid schema-13 file with further `values` members (text without braces) and its snapshot list.
std::string currentFile(std::string_view values, std::string_view snapshots = "[]") {
  return R"({"schemaVersion":13,"revision":{"rawValue":5},"values":{"threadPermissionRecoverySnapshots":)" +
         std::string(snapshots) + R"(,"theme":"light","languagePreference":"korean",)"
         R"("globalShortcut":"doubleShift","hasShownFullscreenMascotHandoffHint":false,"isMascotVisible":true,)"
         R"("hasConfirmedMascotHide":false)" +
         std::string(values.empty() ? "" : ",") + std::string(values) + "}}";
}

class SettingsFileTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  SettingsFile file() const { return SettingsFile(settingsPath()); }
};

TEST_F(SettingsFileTest, MissingFileIsCreatedWithDefaultsAtRevisionOne) {
  const auto loaded = file().loadFromDisk();

  ASSERT_TRUE(loaded) << loaded.error().code();
  EXPECT_EQ(*loaded, (WayfernSettingsSnapshot{SettingsRevision{1}, WayfernSettingsValues::defaultValues()}));
  EXPECT_EQ(storedBytes(), kDefaultFileBytes);
  EXPECT_EQ(permissionBits(settingsPath()), 0600u);
  EXPECT_EQ(permissionBits(settingsDirectory()), 0700u);
  EXPECT_EQ(permissionBits(settingsDirectory().parent_path()), 0700u);
  EXPECT_EQ(strayEntries(), 0);
}

TEST_F(SettingsFileTest, ExistingDirectoriesKeepTheirModes) {
  std::filesystem::create_directories(settingsDirectory());
  ::chmod(settingsDirectory().parent_path().c_str(), 0750);
  ::chmod(settingsDirectory().c_str(), 0700);

  ASSERT_TRUE(file().loadFromDisk());
  EXPECT_EQ(permissionBits(settingsDirectory().parent_path()), 0750u);
}

TEST_F(SettingsFileTest, TheSettingsFolderIsTrustedOnlyAsAPrivateFolderOfThisUser) {
  const std::string folder = settingsDirectory().string();
  struct Case {
    const char* name;
    std::function<void()> place;
    std::optional<Failure> failure;
  };
  const auto folderWithMode = [this](::mode_t mode) {
    return [this, mode] {
      placeSettings(currentFile(""));
      ::chmod(settingsDirectory().c_str(), mode);
    };
  };
  const auto linkedFolder = [this] {
    const auto elsewhere = dataHome() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    foundation::testing::writeTestFile(elsewhere / settingsPath().filename(), currentFile(""));
    ::chmod((elsewhere / settingsPath().filename()).c_str(), 0600);
    std::filesystem::create_directories(settingsDirectory().parent_path());
    std::filesystem::create_directory_symlink(elsewhere, settingsDirectory());
  };
  const Case cases[] = {
      {"private", folderWithMode(0700), std::nullopt},
      {"group readable", folderWithMode(0750), Failure::insecurePermissions(folder, 0750)},
      {"open to all", folderWithMode(0777), Failure::insecurePermissions(folder, 0777)},
      {"owner without search", folderWithMode(0600), Failure::insecurePermissions(folder, 0600)},
      {"symbolic link to a private folder", linkedFolder, Failure::insecurePermissions(folder, 0777)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dataHome() / "Corvane Talvo");
    std::filesystem::remove_all(dataHome() / "elsewhere");
    c.place();
    const auto kept = foundation::testing::readTestFile(settingsPath());

    const auto loaded = file().loadFromDisk();
    if (c.failure) {
      EXPECT_EQ(loaded, std::unexpected(*c.failure));
    } else {
      EXPECT_TRUE(loaded) << loaded.error().code();
    }
    ::chmod(settingsDirectory().c_str(), 0700);
    EXPECT_EQ(foundation::testing::readTestFile(settingsPath()), kept);
  }
}

TEST_F(SettingsFileTest, DirectoryThatCannotBeCreatedFailsWithItsPath) {
  foundation::testing::writeTestFile(dataHome() / "Corvane Talvo", "a file where a folder belongs");

  EXPECT_EQ(file().loadFromDisk(), std::unexpected(Failure::directoryCreationFailed(settingsDirectory().string(), ENOTDIR)));
}

TEST_F(SettingsFileTest, FilesThatCannotBeUsedAreRefusedAndLeftAsTheyAre) {
  const std::string path = settingsPath().string();
  const std::string sixHomeMascots = R"("homeMascotAppearanceIDs":["a","b","c","d","e","f"])";
  const std::string sharedThread =
      R"([)"
      R"({"threadID":"t","workspacePath":"/a","configuration":{"selection":{"kind":"namedPermissionProfile","permissionProfileID":"p"},"sandbox":{"permissionProfile":{"_0":{"rawValue":"p"}}}}},)"
      R"({"threadID":"t","workspacePath":"/b","configuration":{"selection":{"kind":"namedPermissionProfile","permissionProfileID":"p"},"sandbox":{"permissionProfile":{"_0":{"rawValue":"p"}}}}}])";
  struct Case {
    const char* name;
    std::string bytes;
    ::mode_t mode;
    Failure failure;
  };
  const Case cases[] = {
      {"empty", "", 0600, Failure::decodingFailed(path)},
      {"not JSON", "settings", 0600, Failure::decodingFailed(path)},
      {"array", "[13]", 0600, Failure::decodingFailed(path)},
      {"no header", R"({"revision":{"rawValue":1},"values":{}})", 0600, Failure::decodingFailed(path)},
      {"header of the wrong type", R"({"schemaVersion":"13"})", 0600, Failure::decodingFailed(path)},
      {"negative header", R"({"schemaVersion":-13})", 0600, Failure::decodingFailed(path)},
      {"schema 5", R"({"schemaVersion":5,"revision":{"rawValue":1},"values":{}})", 0600,
       Failure::unsupportedSchemaVersion(5, 13)},
      {"schema 14", R"({"schemaVersion":14})", 0600, Failure::unsupportedSchemaVersion(14, 13)},
      {"group readable", currentFile(""), 0644, Failure::insecurePermissions(path, 0644)},
      {"other writable", currentFile(""), 0602, Failure::insecurePermissions(path, 0602)},
      {"no revision", R"({"schemaVersion":13,"values":{}})", 0600, Failure::decodingFailed(path)},
      {"unknown theme", currentFile(R"("theme":"sepia")"), 0600, Failure::decodingFailed(path)},
      {"sandbox without a case",
       currentFile(R"("lastAcceptedComposerConfiguration":{"modelRouteID":"r","modelCatalogRevision":"c",)"
                   R"("reasoningEffort":"e","agentMode":{"kind":"fullAccess"},)"
                   R"("permissionConfiguration":{"selection":{"kind":"fullAccess"},"sandbox":{}}})"),
       0600, Failure::decodingFailed(path)},
      {"invalid appearance id", currentFile(R"("mascotAppearanceID":"a b")"), 0600, Failure::decodingFailed(path)},
      {"six home mascots", currentFile(sixHomeMascots), 0600,
       Failure::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(6))},
      {"two snapshots of one thread", currentFile("", sharedThread), 0600, Failure::validation(SettingsValidationFailure::duplicateThreadPermissionSnapshot())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    placeSettings(c.bytes, c.mode);

    EXPECT_EQ(file().loadFromDisk(), std::unexpected(c.failure));
    EXPECT_EQ(storedBytes(), c.bytes);
    EXPECT_EQ(permissionBits(settingsPath()), c.mode);
    EXPECT_EQ(strayEntries(), 0);
  }
}

TEST_F(SettingsFileTest, ReadOnlyFileIsAccepted) {
  placeSettings(currentFile(""), 0400);

  const auto loaded = file().loadFromDisk();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->values.theme, WayfernTheme::light);
}

TEST_F(SettingsFileTest, SymbolicLinkIsJudgedByItsOwnMode) {
  const auto target = dataHome() / "elsewhere.json";
  foundation::testing::writeTestFile(target, currentFile(""));
  ::chmod(target.c_str(), 0600);
  placeSettings("");
  std::filesystem::remove(settingsPath());
  std::filesystem::create_symlink(target, settingsPath());

  EXPECT_EQ(file().loadFromDisk(), std::unexpected(Failure::insecurePermissions(settingsPath().string(), 0777)));
}

TEST_F(SettingsFileTest, SizeLimitIsOneMebibyteInclusive) {
  std::string atLimit = currentFile("");
  atLimit.append(1'048'576 - atLimit.size(), ' ');
  placeSettings(atLimit);
  EXPECT_TRUE(file().loadFromDisk());

  placeSettings(atLimit + " ");
  EXPECT_EQ(file().loadFromDisk(), std::unexpected(Failure::fileTooLarge(settingsPath().string(), 1'048'577)));
}

TEST_F(SettingsFileTest, UnreadableFileFailsWithTheSystemError) {
  placeSettings(currentFile(""));
  const SettingsFile unreadable(settingsPath(), {},
                                foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::readFailed, EIO));

  EXPECT_EQ(unreadable.loadFromDisk(), std::unexpected(Failure::fileReadFailed(settingsPath().string(), EIO)));
}

TEST_F(SettingsFileTest, CurrentSchemaIsValidatedButNeverRewritten) {
  const std::string bytes = settingsFixtureText(13);
  placeSettings(bytes);

  const auto loaded = file().loadFromDisk();

  ASSERT_TRUE(loaded) << loaded.error().code();
  EXPECT_EQ(loaded->revision, SettingsRevision{9});
  EXPECT_EQ(loaded->values.theme, WayfernTheme::dark);
  EXPECT_EQ(loaded->values.threadPermissionRecoverySnapshots.at(0).workspacePath(), "/home/user/a");
  EXPECT_EQ(storedBytes(), bytes);
}

TEST_F(SettingsFileTest, StandardizedPathsAreKeptInMemoryOnly) {
  const std::string bytes = currentFile(
      "", R"([{"threadID":"t","workspacePath":"/srv/w/","configuration":)"
          R"({"selection":{"kind":"requestApproval"},"sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}},)"
          R"("approvalPolicy":"on-request","approvalsReviewer":"user"}}])");
  placeSettings(bytes);

  const auto loaded = file().loadFromDisk();
  ASSERT_TRUE(loaded) << loaded.error().code();
  EXPECT_EQ(loaded->values.threadPermissionRecoverySnapshots.at(0).workspacePath(), "/srv/w");
  EXPECT_EQ(storedBytes(), bytes);
}

TEST_F(SettingsFileTest, EqualValuesGiveIdenticalSortedBytesWithEscapedSlashes) {
  placeSettings(settingsFixtureText(13));
  const auto loaded = file().loadFromDisk().value();

  ASSERT_TRUE(file().writeAtomically(loaded));
  const std::string first = storedBytes();
  ASSERT_TRUE(file().writeAtomically(loaded));

  EXPECT_EQ(storedBytes(), first);
  EXPECT_NE(first.find(R"("workspacePath":"\/home\/user\/a")"), std::string::npos);
  EXPECT_EQ(first.find("aFutureSetting"), std::string::npos) << "unknown keys go at the next write";
  EXPECT_EQ(first.find("unknownEnvelopeKey"), std::string::npos);
  EXPECT_EQ(first.find('\n'), std::string::npos);
  EXPECT_EQ(file().decodeCurrentEnvelope(first), loaded);
}

TEST_F(SettingsFileTest, DecodingTheCurrentEnvelopeNeverWrites) {
  EXPECT_EQ(file().decodeCurrentEnvelope("{}"), std::unexpected(Failure::decodingFailed(settingsPath().string())));
  EXPECT_EQ(file().decodeCurrentEnvelope(currentFile(R"("homeMascotAppearanceIDs":["a"])")),
            std::unexpected(Failure::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(1))));
  EXPECT_FALSE(std::filesystem::exists(settingsDirectory()));
}

TEST_F(SettingsFileTest, ContentOverTheLimitIsNotWritten) {
  WayfernSettingsValues values;
  values.preferredComposerModelRouteID = std::string(1'048'576, 'r');
  placeSettings(kDefaultFileBytes);

  const auto written = file().writeAtomically({SettingsRevision{2}, values});

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), Failure::Case::fileTooLarge);
  EXPECT_GT(std::get<Failure::FileTooLarge>(written.error().payload()).byteCount, 1'048'576);
  EXPECT_EQ(storedBytes(), kDefaultFileBytes);
}

TEST_F(SettingsFileTest, FailedRenameLeavesTheOldEntryAndNoTemporaryFile) {
  std::filesystem::create_directories(settingsPath() / "occupied");

  const auto written = file().writeAtomically({SettingsRevision{1}, WayfernSettingsValues::defaultValues()});

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), Failure::Case::atomicReplaceFailed);
  EXPECT_TRUE(std::filesystem::is_directory(settingsPath() / "occupied"));
  EXPECT_EQ(strayEntries(), 0);
}

TEST_F(SettingsFileTest, WritesThroughAHiddenUuidNamedTemporaryFile) {
  ASSERT_TRUE(file().loadFromDisk());
  const foundation::UniqueDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.isOpen());
  ASSERT_GE(::inotify_add_watch(watch.get(), settingsDirectory().c_str(), IN_CREATE), 0);

  ASSERT_TRUE(file().writeAtomically({SettingsRevision{2}, WayfernSettingsValues::defaultValues()}));

  // The kernel queued the creation before the write returned.
  alignas(inotify_event) char buffer[4096];
  const ssize_t length = ::read(watch.get(), buffer, sizeof buffer);
  ASSERT_GT(length, 0);
  std::vector<std::string> created;
  for (ssize_t offset = 0; offset < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
    if (event->len > 0) created.emplace_back(event->name);
    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  const std::regex temporaryName(R"(\.settings-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.tmp)");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_TRUE(std::regex_match(created.front(), temporaryName)) << created.front();
  EXPECT_EQ(strayEntries(), 0);
}

TEST_F(SettingsFileTest, WriteFailuresKeepTheirStageAndCode) {
  const std::string path = settingsPath().string();
  struct Case {
    Stage stage;
    Failure failure;
  };
  const Case cases[] = {
      {Stage::temporaryFileCreationFailed, Failure::temporaryFileCreationFailed(path, ENOSPC)},
      {Stage::temporaryFileWriteFailed, Failure::temporaryFileWriteFailed(path, ENOSPC)},
      {Stage::temporaryFileSyncFailed, Failure::temporaryFileSyncFailed(path, ENOSPC)},
      {Stage::atomicReplaceFailed, Failure::atomicReplaceFailed(path, ENOSPC)},
      {Stage::directorySyncFailed, Failure::directorySyncFailed(path, ENOSPC)},
  };
  for (const auto& c : cases) {
    const SettingsFile failing(settingsPath(), foundation::testing::writeFailingWith(c.stage, ENOSPC));
    EXPECT_EQ(failing.writeAtomically({SettingsRevision{1}, WayfernSettingsValues::defaultValues()}),
              std::unexpected(c.failure));
    // A missing file is created through the same write, and its failure is the load's.
    EXPECT_EQ(failing.loadFromDisk(), std::unexpected(c.failure));
  }
}

}  // namespace
}  // namespace wayfern
