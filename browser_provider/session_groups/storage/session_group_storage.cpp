#include "browser_provider/session_groups/storage/session_group_storage.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserSessionGroupStorageFailure;

constexpr std::size_t kReadChunkBytes = 8192;

std::unexpected<Failure> failed(std::string stage, std::string code) {
  return std::unexpected(Failure{std::move(stage), std::move(code), {}});
}

std::unexpected<Failure> failedWithErrno(std::string stage, int errorNumber = errno) {
  return std::unexpected(Failure::fromErrno(std::move(stage), errorNumber));
}

void addCleanup(std::optional<Failure>& failure, Failure cleanup) {
  if (failure) {
    failure->cleanup.push_back(cleanup.evidenceJSON());
  } else {
    failure = std::move(cleanup);
  }
}

// The error of a failed open of the directory, a symbolic link in its place reported as the loop it
// is rather than as "not a directory".
int directoryOpenError(const std::string& path) {
  const int error = errno;
  struct stat status {};
  if (error == ENOTDIR && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return ELOOP;
  return error;
}

// The directory, or a record when `directory` is false: of its type, the real user's, mode 0700
// (0600), and a record no larger than a record may be.
std::expected<void, Failure> validateDescriptor(int descriptor, bool directory) {
  struct stat status {};
  const std::string kind = directory ? "directory" : "record";
  if (::fstat(descriptor, &status) != 0) return failedWithErrno(kind + "-stat");
  const bool typeMatches = directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
  const ::mode_t mode = directory ? 0700 : 0600;
  const bool sizeFits = directory || static_cast<std::uint64_t>(status.st_size) <= kSessionGroupRecordMaximumBytes;
  if (!typeMatches || status.st_uid != ::getuid() || (status.st_mode & 0777) != mode || !sizeFits) {
    return failed(kind + "-validate", "IDENTITY_INVALID");
  }
  return {};
}

// {"record", "revision"} of a record file's text: exactly "record", "revision" (a non-empty string)
// and "version" (the integer 1).
std::expected<BrowserProgramJSONValue, Failure> decodeRecordFile(std::string_view bytes) {
  auto value = decodeBrowserProgramJSON(bytes);
  if (!value) return failed("record-decode", "INVALID_JSON");
  const JsonObject* object = value->ifObject();
  const bool keysMatch = object != nullptr && object->size() == 3 && object->contains("record") &&
                         object->contains("revision") && object->contains("version");
  if (!keysMatch) return failed("record-decode", "RECORD_INVALID");
  const std::string* revision = findString(*object, "revision");
  if (integerValue(object->at("version")) != 1 || revision == nullptr || revision->empty()) {
    return failed("record-decode", "RECORD_INVALID");
  }
  return BrowserProgramJSONValue(JsonObject{{"record", object->at("record")}, {"revision", *revision}});
}

// Reads what is left of an open record, in chunks, refusing more than a record may hold.
std::expected<std::string, Failure> readBounded(int descriptor) {
  std::string bytes;
  char chunk[kReadChunkBytes];
  for (;;) {
    const ::ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return failedWithErrno("record-read");
    if (count == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(count));
    if (bytes.size() > kSessionGroupRecordMaximumBytes) return failed("record-read", "TOO_LARGE");
  }
}

// The lock of one key's saves: an advisory lock on its lock file. Held by a live saver it refuses at
// once ("lock-open" / "EEXIST"); a saver that died without removing the file has lost it with its
// descriptors, so the next save proceeds.
std::expected<int, Failure> acquireSaveLock(int directory, const std::string& name) {
  const int descriptor =
      ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (descriptor < 0) return failedWithErrno("lock-open");
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    return failedWithErrno("lock-open", error == EWOULDBLOCK ? EEXIST : error);
  }
  // A holder that finished between our open and our lock removed the file we hold: a lock on a removed
  // file excludes nobody, so that counts as held too.
  struct stat held {};
  struct stat named {};
  if (::fstat(descriptor, &held) != 0 || ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(descriptor);
    return failedWithErrno("lock-open", EEXIST);
  }
  return descriptor;
}

}  // namespace

std::optional<std::string> sessionGroupRecordFileName(const std::vector<std::string>& key) {
  auto text = encodedData(foundation::JsonArray(key.begin(), key.end()));
  if (!text) return std::nullopt;
  return foundation::sha256Hex(*text) + ".json";
}

BrowserSessionGroupStorage::BrowserSessionGroupStorage(std::optional<std::string> directory,
                                                       SessionGroupFileCalls calls)
    : directory_(std::move(directory)), calls_(std::move(calls)) {}

std::optional<std::string> BrowserSessionGroupStorage::configuredDirectory(
    const std::map<std::string, std::string, std::less<>>& environment) {
  const auto isOn = [&](std::string_view variable) {
    const auto found = environment.find(variable);
    return found != environment.end() && found->second == "1";
  };
  if (!isOn(kSessionGroupStorageVariable) && !isOn(kDevelopmentSessionGroupStorageVariable)) return std::nullopt;
  const auto found = environment.find(kSessionGroupDirectoryVariable);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

BrowserSessionGroupStorage BrowserSessionGroupStorage::makeFromEnvironment(
    const std::map<std::string, std::string, std::less<>>& environment) {
  return BrowserSessionGroupStorage(configuredDirectory(environment));
}

std::expected<BrowserProgramJSONValue, Failure> BrowserSessionGroupStorage::perform(
    const std::vector<std::string>& key, std::string_view operation, const std::optional<Json>& expectedRevision,
    const std::optional<Json>& record) {
  const std::lock_guard guard(lock_);
  if (!directory_ || !directory_->starts_with('/') || directory_->find('\0') != std::string::npos) {
    return failed("configuration", "NOT_CONFIGURED");
  }
  const int directory = ::open(directory_->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return failedWithErrno("directory-open", directoryOpenError(*directory_));
  auto result =
      performInDirectory(directory, key, operation, expectedRevision.value_or(nullptr), record.value_or(nullptr));
  std::optional<Failure> failure;
  if (!result) failure = std::move(result.error());
  closeAfter(directory, "directory-close", failure);
  if (result && failure && operation != "load") {
    // The save was committed before the close: it stands, with the close beside it.
    JsonObject& saved = *result->ifObject();
    Json& warnings = saved.try_emplace("cleanupFailures", foundation::JsonArray{}).first->second;
    warnings.ifArray()->push_back(failure->evidenceJSON());
    return result;
  }
  if (failure) return std::unexpected(std::move(*failure));
  return result;
}

std::expected<BrowserProgramJSONValue, Failure> BrowserSessionGroupStorage::performInDirectory(
    int directory, const std::vector<std::string>& key, std::string_view operation, const Json& expectedRevision,
    const Json& record) {
  if (auto valid = validateDescriptor(directory, true); !valid) return std::unexpected(std::move(valid.error()));
  const auto name = sessionGroupRecordFileName(key);
  if (!name) return failed("operation", "UNKNOWN");
  if (operation == "load") return readRecord(directory, *name);
  return saveRecord(directory, *name, expectedRevision, record);
}

std::expected<BrowserProgramJSONValue, Failure> BrowserSessionGroupStorage::readRecord(int directory,
                                                                                       const std::string& name) {
  // Non-blocking, so a named pipe in the record's place cannot hold the open; it fails validation.
  const int descriptor = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0 && errno == ENOENT)
    return BrowserProgramJSONValue(JsonObject{{"record", nullptr}, {"revision", nullptr}});
  if (descriptor < 0) return failedWithErrno("record-open");
  auto result = [&]() -> std::expected<BrowserProgramJSONValue, Failure> {
    if (auto valid = validateDescriptor(descriptor, false); !valid) return std::unexpected(std::move(valid.error()));
    auto bytes = readBounded(descriptor);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return decodeRecordFile(*bytes);
  }();
  std::optional<Failure> failure;
  if (!result) failure = std::move(result.error());
  closeAfter(descriptor, "record-close", failure);
  if (failure) return std::unexpected(std::move(*failure));
  return result;
}

std::expected<BrowserProgramJSONValue, Failure> BrowserSessionGroupStorage::saveRecord(int directory,
                                                                                       const std::string& name,
                                                                                       const Json& expectedRevision,
                                                                                       const Json& record) {
  const std::string revision = foundation::Uuid::random().lowercaseText();
  const auto content = encodedData(JsonObject{{"record", record}, {"revision", revision}, {"version", 1}});
  if (!content) return failed("operation", "UNKNOWN");
  if (content->size() > kSessionGroupRecordMaximumBytes) return failed("record-encode", "TOO_LARGE");

  const std::string lockName = name + ".lock";
  const auto lock = acquireSaveLock(directory, lockName);
  if (!lock) return std::unexpected(lock.error());
  std::vector<BrowserProgramJSONValue> warnings;
  auto saved = [&]() -> std::expected<void, Failure> {
    auto current = readRecord(directory, name);
    if (!current) return std::unexpected(std::move(current.error()));
    if (!isEqual(current->ifObject()->at("revision"), expectedRevision)) return failed("revision-compare", "CONFLICT");
    return replaceRecord(directory, name, *content, warnings);
  }();

  // The file goes while the lock is still held, so no other saver can lock it in between.
  std::optional<Failure> failure;
  if (!saved) failure = std::move(saved.error());
  const bool committed = !failure;
  if (calls_.unlink(directory, lockName.c_str()) != 0) addCleanup(failure, Failure::fromErrno("lock-remove", errno));
  closeAfter(*lock, "lock-close", failure);
  if (committed && failure) {
    // The record was replaced: the save stands, and what failed after it is reported beside it.
    warnings.push_back(Failure{failure->stage, failure->code, {}}.evidenceJSON());
    for (auto& entry : failure->cleanup) warnings.push_back(std::move(entry));
    failure.reset();
  }
  if (failure) return std::unexpected(std::move(*failure));
  JsonObject result{{"record", record}, {"revision", revision}};
  if (!warnings.empty()) result.emplace("cleanupFailures", foundation::JsonArray(warnings.begin(), warnings.end()));
  return BrowserProgramJSONValue(std::move(result));
}

std::expected<void, Failure> BrowserSessionGroupStorage::replaceRecord(int directory, const std::string& name,
                                                                       std::string_view content,
                                                                       std::vector<BrowserProgramJSONValue>& warnings) {
  const std::string temporaryName = name + "." + foundation::Uuid::random().lowercaseText() + ".tmp";
  const int descriptor =
      ::openat(directory, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return failedWithErrno("temporary-open");
  std::optional<Failure> failure;
  // A strict umask must not leave a record that every later load refuses.
  if (::fchmod(descriptor, 0600) != 0) failure = Failure::fromErrno("temporary-open", errno);
  if (!failure) {
    if (auto written = writeAll(descriptor, content); !written) failure = std::move(written.error());
  }
  if (!failure && calls_.fsync(descriptor) != 0) failure = Failure::fromErrno("temporary-sync", errno);
  closeAfter(descriptor, "temporary-close", failure);
  if (!failure && calls_.rename(directory, temporaryName.c_str(), name.c_str()) != 0) {
    failure = Failure::fromErrno("record-rename", errno);
  }
  if (failure) {
    if (calls_.unlink(directory, temporaryName.c_str()) != 0) {
      failure->cleanup.push_back(Failure::fromErrno("temporary-remove", errno).evidenceJSON());
    }
    return std::unexpected(std::move(*failure));
  }
  // Without this a power loss can undo the rename after the program was given the new revision.
  if (calls_.fsync(directory) != 0) warnings.push_back(Failure::fromErrno("directory-sync", errno).evidenceJSON());
  return {};
}

std::expected<void, Failure> BrowserSessionGroupStorage::writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ::ssize_t count = calls_.write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A write that makes no progress reports no error of its own.
    if (count <= 0) return failedWithErrno("temporary-write", count == 0 ? EIO : errno);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

void BrowserSessionGroupStorage::closeAfter(int descriptor, std::string_view stage, std::optional<Failure>& failure) {
  if (calls_.close(descriptor) != 0) addCleanup(failure, Failure::fromErrno(std::string(stage), errno));
}

}  // namespace browser_provider
