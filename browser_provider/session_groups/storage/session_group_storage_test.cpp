#include "browser_provider/session_groups/storage/session_group_storage.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {
namespace session_group_storage_tests {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using Failure = BrowserSessionGroupStorageFailure;

const std::vector<std::string> kKey{"instance-1", "connection-1", "corvane_talvo_0123456789ab"};
constexpr std::string_view kRecordName = "810c57764eb9d537e885259e50615d58ae1a5ac779acc8d75730f13b69e0480a.json";

// A record directory as the provider is given it: the user's own, mode 0700.
struct RecordDirectory {
  TemporaryDirectory temporary;
  fs::path path = temporary.path() / "groups";
  RecordDirectory() {
    fs::create_directory(path);
    fs::permissions(path, fs::perms::owner_all);
  }
  fs::path record() const { return path / kRecordName; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

void writeRecordFile(const fs::path& path, std::string_view bytes, ::mode_t mode = 0600) {
  writeTestFile(path, bytes);
  ::chmod(path.c_str(), mode);
}

std::unexpected<Failure> failure(std::string stage, std::string code,
                                 std::vector<BrowserProgramJSONValue> cleanup = {}) {
  return std::unexpected(Failure{std::move(stage), std::move(code), std::move(cleanup)});
}

BrowserProgramJSONValue cleanupEntry(std::string_view stage, std::string_view code) {
  return JsonObject{{"reason", "session-group-storage-failed"}, {"stage", stage}, {"errorCode", code}};
}

std::string revisionOf(const std::expected<BrowserProgramJSONValue, Failure>& result) {
  const std::string* revision = result ? result->findString("revision") : nullptr;
  return revision != nullptr ? *revision : std::string();
}

const Json kNoRecord = JsonObject{{"record", nullptr}, {"revision", nullptr}};

TEST(SessionGroupStorageConfiguration, OnlyASwitchOfExactlyOneWithAnAbsoluteDirectoryStores) {
  RecordDirectory directory;
  const std::string path = directory.path.string();
  const struct {
    std::string_view name;
    std::map<std::string, std::string, std::less<>> environment;
    bool configured;
  } cases[] = {
      {"nothing set", {}, false},
      {"switch true",
       {{std::string(kSessionGroupStorageVariable), "true"}, {std::string(kSessionGroupDirectoryVariable), path}},
       false},
      {"switch with a space",
       {{std::string(kSessionGroupStorageVariable), "1 "}, {std::string(kSessionGroupDirectoryVariable), path}},
       false},
      {"directory alone", {{std::string(kSessionGroupDirectoryVariable), path}}, false},
      {"switch without directory", {{std::string(kSessionGroupStorageVariable), "1"}}, false},
      {"relative directory",
       {{std::string(kSessionGroupStorageVariable), "1"}, {std::string(kSessionGroupDirectoryVariable), "groups"}},
       false},
      {"switch on",
       {{std::string(kSessionGroupStorageVariable), "1"}, {std::string(kSessionGroupDirectoryVariable), path}},
       true},
      {"development switch on",
       {{std::string(kDevelopmentSessionGroupStorageVariable), "1"},
        {std::string(kSessionGroupDirectoryVariable), path}},
       true},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    auto storage = BrowserSessionGroupStorage::makeFromEnvironment(rule.environment);
    if (rule.configured) {
      EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt), kNoRecord);
      continue;
    }
    for (const std::string_view operation : {"load", "save"}) {
      EXPECT_EQ(storage.perform(kKey, operation, std::nullopt, std::nullopt),
                failure("configuration", "NOT_CONFIGURED"));
    }
  }
  BrowserSessionGroupStorage withNul(std::string("/tmp\0x", 6));
  EXPECT_EQ(withNul.perform(kKey, "load", std::nullopt, std::nullopt), failure("configuration", "NOT_CONFIGURED"));
}

TEST(SessionGroupStorageConfiguration, TheDirectoryMustBeTheUsersOwnPrivateDirectoryAndNoLink) {
  RecordDirectory directory;
  const fs::path open = directory.temporary.path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const fs::path link = directory.temporary.path() / "link";
  fs::create_directory_symlink(directory.path, link);
  const fs::path file = directory.temporary.path() / "file";
  writeRecordFile(file, "x", 0700);
  const struct {
    fs::path path;
    std::unexpected<Failure> refusal;
  } cases[] = {
      {open, failure("directory-validate", "IDENTITY_INVALID")},
      {link, failure("directory-open", "ELOOP")},
      {directory.temporary.path() / "missing", failure("directory-open", "ENOENT")},
      {file, failure("directory-open", "ENOTDIR")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.path.string());
    BrowserSessionGroupStorage storage(rule.path.string());
    EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt), rule.refusal);
    EXPECT_EQ(storage.perform(kKey, "save", std::nullopt, std::nullopt), rule.refusal);
  }
  if (::geteuid() == 0) {
    // Only the superuser can give a directory away.
    ASSERT_EQ(::chown(directory.path.c_str(), 65534, 65534), 0);
    BrowserSessionGroupStorage storage(directory.path.string());
    EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt),
              failure("directory-validate", "IDENTITY_INVALID"));
  }
}

TEST(SessionGroupStorageRecords, SavesWriteExactBytesAndRevisionsGuardEveryReplacement) {
  RecordDirectory directory;
  BrowserSessionGroupStorage storage(directory.path.string());
  EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt), kNoRecord);

  const Json record = JsonObject{{"tabs", JsonArray{7, "https://example.com/a"}}, {"group", 12}, {"title", "Résumé"}};
  const auto first = storage.perform(kKey, "save", Json(nullptr), record);
  ASSERT_TRUE(first.has_value());
  const std::string revision = revisionOf(first);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(revision));
  EXPECT_EQ(*first, (Json(JsonObject{{"record", record}, {"revision", revision}})));
  EXPECT_EQ(directory.names(), std::vector<std::string>{std::string(kRecordName)});
  EXPECT_EQ(readTestFile(directory.record()),
            R"({"record":{"group":12,"tabs":[7,"https://example.com/a"],"title":"Résumé"},"revision":")" + revision +
                R"(","version":1})");
  EXPECT_EQ(permissionBits(directory.record()), 0600u);
  EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt),
            (Json(JsonObject{{"record", record}, {"revision", revision}})));

  // Null matches only a missing record, and a revision only the stored one.
  EXPECT_EQ(storage.perform(kKey, "save", Json(nullptr), record), failure("revision-compare", "CONFLICT"));
  EXPECT_EQ(storage.perform(kKey, "save", std::nullopt, record), failure("revision-compare", "CONFLICT"));
  EXPECT_EQ(storage.perform(kKey, "save", Json("0b5cd7a4-5f0e-4c59-8d4a-2f6a9c1e7d13"), record),
            failure("revision-compare", "CONFLICT"));
  const auto second = storage.perform(kKey, "save", Json(revision), std::nullopt);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(revisionOf(second), revision);
  EXPECT_EQ(readTestFile(directory.record()),
            R"({"record":null,"revision":")" + revisionOf(second) + R"(","version":1})");
  EXPECT_EQ(directory.names(), std::vector<std::string>{std::string(kRecordName)});

  // Another order of the same names is another key.
  EXPECT_EQ(sessionGroupRecordFileName({"connection-1", "instance-1", "corvane_talvo_0123456789ab"}),
            "c7a20f32a4d464fb8290f896a5a60ce8b2692f61645bc6c75a5531a4148cdf02.json");
  EXPECT_EQ(sessionGroupRecordFileName({"a/b"}),
            "1693b0cfc4dae1878cdb4234fe0c8d96b42766f997045bc65bc7db525d867213.json");
}

TEST(SessionGroupStorageRecords, ARecordFileIsTrustedOnlyInItsExactForm) {
  constexpr std::size_t kLimit = kSessionGroupRecordMaximumBytes;
  const auto padded = [](std::size_t total) {
    const std::string head = R"({"record":")";
    const std::string tail = R"(","revision":"r","version":1})";
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
  };
  const struct {
    std::string_view name;
    std::string bytes;
    ::mode_t mode;
    std::optional<std::unexpected<Failure>> refusal;
  } cases[] = {
      {"at the limit", padded(kLimit), 0600, std::nullopt},
      {"one byte over", padded(kLimit + 1), 0600, failure("record-validate", "IDENTITY_INVALID")},
      {"readable by others", R"({"record":1,"revision":"r","version":1})", 0644,
       failure("record-validate", "IDENTITY_INVALID")},
      {"unsigned version", R"({"record":1,"revision":"r","version":1})", 0600, std::nullopt},
      {"version 2", R"({"record":1,"revision":"r","version":2})", 0600, failure("record-decode", "RECORD_INVALID")},
      {"version as number", R"({"record":1,"revision":"r","version":1.0})", 0600,
       failure("record-decode", "RECORD_INVALID")},
      {"extra key", R"({"extra":0,"record":1,"revision":"r","version":1})", 0600,
       failure("record-decode", "RECORD_INVALID")},
      {"no record key", R"({"revision":"r","version":1})", 0600, failure("record-decode", "RECORD_INVALID")},
      {"empty revision", R"({"record":1,"revision":"","version":1})", 0600, failure("record-decode", "RECORD_INVALID")},
      {"array", R"([1])", 0600, failure("record-decode", "RECORD_INVALID")},
      {"not JSON", "{record", 0600, failure("record-decode", "INVALID_JSON")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    RecordDirectory directory;
    writeRecordFile(directory.record(), rule.bytes, rule.mode);
    BrowserSessionGroupStorage storage(directory.path.string());
    const auto loaded = storage.perform(kKey, "load", std::nullopt, std::nullopt);
    if (rule.refusal) {
      EXPECT_EQ(loaded, *rule.refusal);
      // A save reads the current revision first, so it fails the same way and changes nothing.
      EXPECT_EQ(storage.perform(kKey, "save", Json("r"), Json(1)), *rule.refusal);
      EXPECT_EQ(readTestFile(directory.record()), rule.bytes);
      EXPECT_EQ(directory.names(), std::vector<std::string>{std::string(kRecordName)});
    } else {
      EXPECT_EQ(revisionOf(loaded), "r");
    }
  }

  RecordDirectory directory;
  BrowserSessionGroupStorage storage(directory.path.string());
  EXPECT_EQ(storage.perform(kKey, "save", std::nullopt, Json(std::string(kLimit, 'x'))),
            failure("record-encode", "TOO_LARGE"));
  EXPECT_TRUE(directory.names().empty());
  ASSERT_EQ(::mkfifo(directory.record().c_str(), 0600), 0);
  EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt), failure("record-validate", "IDENTITY_INVALID"));
}

// A saver in a child process that stops inside its save, after the temporary file is written, holding
// the key's lock; `ready` gets a byte then.
pid_t startStoppedSaver(const fs::path& directory, const std::string& revision, int ready[2]) {
  const pid_t child = ::fork();
  if (child != 0) {
    ::close(ready[1]);
    return child;
  }
  ::close(ready[0]);
  auto calls = systemSessionGroupFileCalls();
  calls.fsync = [ready](int) {
    (void)::write(ready[1], "s", 1);
    for (;;) ::pause();
    return 0;
  };
  BrowserSessionGroupStorage storage(directory.string(), calls);
  (void)storage.perform(kKey, "save", Json(revision), Json("from the child"));
  ::_exit(1);
}

TEST(SessionGroupStorageLocking, ALiveSaverExcludesOthersAndAKilledOneBlocksNobody) {
  RecordDirectory directory;
  BrowserSessionGroupStorage storage(directory.path.string());
  const auto before = storage.perform(kKey, "save", std::nullopt, Json("before"));
  ASSERT_TRUE(before.has_value());

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t saver = startStoppedSaver(directory.path, revisionOf(before), ready);
  ASSERT_GT(saver, 0);
  char byte = 0;
  const auto signalled = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  if (signalled != 1) ::kill(saver, SIGKILL);
  ASSERT_EQ(signalled, 1) << "the saver ended before it held the lock";

  EXPECT_EQ(storage.perform(kKey, "save", Json(revisionOf(before)), Json("while held")),
            failure("lock-open", "EEXIST"));
  EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt),
            (Json(JsonObject{{"record", "before"}, {"revision", revisionOf(before)}})));

  ASSERT_EQ(::kill(saver, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The killed saver left its lock file and its temporary file behind.
  EXPECT_EQ(directory.names().size(), 3u);
  EXPECT_TRUE(fs::exists(directory.path / (std::string(kRecordName) + ".lock")));

  const auto after = storage.perform(kKey, "save", Json(revisionOf(before)), Json("after"));
  ASSERT_TRUE(after.has_value()) << after.error().evidenceJSON().findString("stage");
  EXPECT_EQ(storage.perform(kKey, "load", std::nullopt, std::nullopt),
            (Json(JsonObject{{"record", "after"}, {"revision", revisionOf(after)}})));
  EXPECT_FALSE(fs::exists(directory.path / (std::string(kRecordName) + ".lock")));
}

// Each makes one system call of a save fail with `error`, as a full, broken or read-only disk would.
void failWrite(SessionGroupFileCalls& calls, int error) {
  calls.write = [error](int, const void*, std::size_t) -> ::ssize_t { return errno = error, -1; };
}
void failFileSync(SessionGroupFileCalls& calls, int error) {
  calls.fsync = [error, first = std::make_shared<bool>(true)](int descriptor) {
    if (!std::exchange(*first, false)) return ::fsync(descriptor);
    return errno = error, -1;
  };
}
void failDirectorySync(SessionGroupFileCalls& calls, int error) {
  calls.fsync = [error, first = std::make_shared<bool>(true)](int descriptor) {
    if (std::exchange(*first, false)) return ::fsync(descriptor);
    return errno = error, -1;
  };
}
void failRename(SessionGroupFileCalls& calls, int error) {
  calls.rename = [error](int, const char*, const char*) { return errno = error, -1; };
}
void failUnlink(SessionGroupFileCalls& calls, int error) {
  calls.unlink = [error](int, const char*) { return errno = error, -1; };
}
// Closes, then reports the error for the descriptor closed `nth` (0 = the first).
void failClose(SessionGroupFileCalls& calls, int error, int nth) {
  calls.close = [error, nth, count = std::make_shared<int>(0)](int descriptor) {
    ::close(descriptor);
    if ((*count)++ != nth) return 0;
    return errno = error, -1;
  };
}

TEST(SessionGroupStorageCleanup, EveryFailingStepIsNamedAndACommittedSaveStands) {
  using Install = std::function<void(SessionGroupFileCalls&)>;
  const auto both = [](Install a, Install b) { return [a, b](SessionGroupFileCalls& calls) { a(calls), b(calls); }; };
  const auto with = [](auto fail, int error) {
    return [fail, error](SessionGroupFileCalls& calls) { fail(calls, error); };
  };
  // Closes of a save, in order: record (read), temporary, lock, directory.
  const auto closing = [](int nth, int error) {
    return [nth, error](SessionGroupFileCalls& calls) { failClose(calls, error, nth); };
  };
  const struct {
    std::string_view name;
    Install install;
    std::optional<std::unexpected<Failure>> refusal;  // none: saved, with these warnings
    std::vector<BrowserProgramJSONValue> warnings;
    std::vector<std::string> leftOver;  // besides the record
  } cases[] = {
      {"write", with(failWrite, ENOSPC), failure("temporary-write", "ENOSPC"), {}, {}},
      {"file sync", with(failFileSync, EIO), failure("temporary-sync", "EIO"), {}, {}},
      {"rename", with(failRename, EROFS), failure("record-rename", "EROFS"), {}, {}},
      {"temporary close", closing(1, EIO), failure("temporary-close", "EIO"), {}, {}},
      {"write then temporary close",
       both(with(failWrite, EDQUOT), closing(1, EIO)),
       failure("temporary-write", "EDQUOT", {cleanupEntry("temporary-close", "EIO")}),
       {},
       {}},
      {"record close on read", closing(0, EIO), failure("record-close", "EIO"), {}, {}},
      {"write with removals failing",
       both(with(failWrite, ENOSPC), with(failUnlink, EPERM)),
       failure("temporary-write", "ENOSPC",
               {cleanupEntry("temporary-remove", "EPERM"), cleanupEntry("lock-remove", "EPERM")}),
       {},
       {".tmp", ".lock"}},
      {"lock removal after the rename",
       with(failUnlink, EACCES),
       std::nullopt,
       {cleanupEntry("lock-remove", "EACCES")},
       {".lock"}},
      {"lock removal and close after the rename",
       both(with(failUnlink, EACCES), closing(2, EIO)),
       std::nullopt,
       {cleanupEntry("lock-remove", "EACCES"), cleanupEntry("lock-close", "EIO")},
       {".lock"}},
      {"lock close after the rename", closing(2, EIO), std::nullopt, {cleanupEntry("lock-close", "EIO")}, {}},
      {"directory sync", with(failDirectorySync, EIO), std::nullopt, {cleanupEntry("directory-sync", "EIO")}, {}},
      {"directory close", closing(3, EIO), std::nullopt, {cleanupEntry("directory-close", "EIO")}, {}},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    RecordDirectory directory;
    const auto first = BrowserSessionGroupStorage(directory.path.string()).perform(kKey, "save", std::nullopt, Json(1));
    ASSERT_TRUE(first.has_value());
    const std::string stored = readTestFile(directory.record());
    auto calls = systemSessionGroupFileCalls();
    rule.install(calls);
    BrowserSessionGroupStorage storage(directory.path.string(), calls);
    const auto saved = storage.perform(kKey, "save", Json(revisionOf(first)), Json(2));
    std::vector<std::string> leftOver;
    for (const auto& name : directory.names()) {
      if (name != kRecordName) leftOver.push_back(name.substr(name.rfind('.')));
    }
    EXPECT_EQ(leftOver, rule.leftOver);
    if (rule.refusal) {
      EXPECT_EQ(saved, *rule.refusal);
      EXPECT_EQ(readTestFile(directory.record()), stored);
      continue;
    }
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, (Json(JsonObject{{"cleanupFailures", JsonArray(rule.warnings.begin(), rule.warnings.end())},
                                       {"record", 2},
                                       {"revision", revisionOf(saved)}})));
    const auto loaded =
        BrowserSessionGroupStorage(directory.path.string()).perform(kKey, "load", std::nullopt, std::nullopt);
    EXPECT_EQ(revisionOf(loaded), revisionOf(saved));
  }
}

TEST(SessionGroupStorageFailures, EvidenceNamesTheStageTheErrorAndOnlyPresentCleanups) {
  EXPECT_EQ(Failure::fromErrno("lock-open", EEXIST).evidenceJSON(), cleanupEntry("lock-open", "EEXIST"));
  Failure withCleanup{"temporary-write", "ENOSPC", {cleanupEntry("temporary-remove", "EIO")}};
  EXPECT_EQ(withCleanup.evidenceJSON(),
            (Json(JsonObject{{"reason", "session-group-storage-failed"},
                             {"stage", "temporary-write"},
                             {"errorCode", "ENOSPC"},
                             {"cleanupFailures", JsonArray{cleanupEntry("temporary-remove", "EIO")}}})));
  const std::pair<int, std::string_view> names[] = {
      {EPERM, "EPERM"},     {ENOENT, "ENOENT"}, {EIO, "EIO"},        {EACCES, "EACCES"}, {EEXIST, "EEXIST"},
      {ENOTDIR, "ENOTDIR"}, {ENFILE, "ENFILE"}, {EMFILE, "EMFILE"},  {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"},
      {ELOOP, "ELOOP"},     {EDQUOT, "EDQUOT"}, {EISDIR, "UNKNOWN"}, {0, "UNKNOWN"},
  };
  for (const auto& [number, name] : names) EXPECT_EQ(sessionGroupErrnoName(number), name) << number;
}

}  // namespace session_group_storage_tests
}  // namespace
}  // namespace browser_provider
