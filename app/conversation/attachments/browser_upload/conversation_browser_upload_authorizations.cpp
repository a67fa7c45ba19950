#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorization_record.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

namespace {

using Failure = ConversationBrowserUploadAuthorizationFailure;

constexpr std::size_t kMaximumPathBytes = 4'096;
constexpr std::size_t kMaximumNameBytes = 1'024;
constexpr const char* kRecordSuffix = ".json";

Failure failure(Failure::Case kind, std::optional<std::int32_t> errorNumber = std::nullopt) {
  return Failure{kind, errorNumber};
}

bool isPrivateOwnedBy(const struct stat& status) {
  return status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

bool isPrivateDirectory(const std::filesystem::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && isPrivateOwnedBy(status);
}

bool isRecordSized(const struct stat& status) {
  return status.st_size >= 1 &&
         static_cast<std::size_t>(status.st_size) <= ConversationBrowserUploadAuthorizationRecord::kMaximumBytes;
}

// Closes on every way out.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { if (descriptor_ >= 0) ::close(descriptor_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // The close's error number, or 0.
  int close() { const int result = ::close(std::exchange(descriptor_, -1)); return result == 0 ? 0 : errno; }

 private:
  int descriptor_;
};

// Every byte, across interrupted and partial writes; 0 or the failed write's error number.
int writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// 0 or the error number of the first failed step: the write's, else the flush's, else the close's.
int writeDurably(Descriptor& file, std::string_view bytes) {
  int error = writeAll(file.get(), bytes);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int closeError = file.close();
  return error != 0 ? error : closeError;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !isRecordSized(status)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto read = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(read);
  }
  return bytes;
}

bool isRegularOwnFile(const std::filesystem::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == getuid();
}

}  // namespace

bool isBrowserUploadOperationDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

ConversationBrowserUploadAuthorizations::ConversationBrowserUploadAuthorizations(
    std::optional<std::filesystem::path> applicationSupport, std::function<double()> wallSeconds)
    : applicationSupport_(std::move(applicationSupport)), wallSeconds_(std::move(wallSeconds)) {}

std::optional<std::filesystem::path> ConversationBrowserUploadAuthorizations::folder() const {
  if (!applicationSupport_) return std::nullopt;
  return *applicationSupport_ / kFolderName;
}

std::optional<std::filesystem::path> ConversationBrowserUploadAuthorizations::directory() const {
  auto path = folder();
  if (!path || !isPrivateDirectory(*path)) return std::nullopt;
  return path;
}

std::expected<std::filesystem::path, Failure> ConversationBrowserUploadAuthorizations::createDirectory() const {
  const auto path = folder();
  if (!path) return std::unexpected(failure(Failure::Case::directoryUnavailable, ENOENT));
  std::filesystem::path partial;
  for (const auto& component : *path) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(failure(Failure::Case::directoryUnavailable, errno));
    }
  }
  // Restricted through a descriptor that did not follow a link, so a link planted in the folder's place
  // never has its target's mode changed.
  Descriptor directory(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (directory.get() < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(failure(Failure::Case::directoryInvalid));
    return std::unexpected(failure(Failure::Case::directoryUnavailable, errno));
  }
  if (::fchmod(directory.get(), 0700) != 0) return std::unexpected(failure(Failure::Case::directoryUnavailable, errno));
  if (!isPrivateDirectory(*path)) return std::unexpected(failure(Failure::Case::directoryInvalid));
  return *path;
}

std::expected<ConversationBrowserUploadValidatedSelection, Failure>
ConversationBrowserUploadAuthorizations::validateSelection(const ConversationAttachmentSelection& selection) {
  const auto refused = std::unexpected(failure(Failure::Case::invalidSelection));
  const auto& path = selection.path;
  if (selection.isDirectory || !path.starts_with('/') || path.size() > kMaximumPathBytes ||
      path.find('\0') != std::string::npos) {
    return refused;
  }
  struct stat own {};
  if (lstat(path.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) return refused;
  char canonical[PATH_MAX];
  if (!::realpath(path.c_str(), canonical)) return refused;
  struct stat status {};
  if (::stat(canonical, &status) != 0 || !S_ISREG(status.st_mode) || ::access(canonical, R_OK) != 0 ||
      status.st_size < 0) {
    return refused;
  }
  const std::string canonicalPath(canonical);
  const std::string name = std::filesystem::path(canonicalPath).filename().string();
  if (name.empty() || name.size() > kMaximumNameBytes) return refused;
  return ConversationBrowserUploadValidatedSelection{canonicalPath, name, static_cast<std::int64_t>(status.st_size)};
}

std::expected<ConversationBrowserUploadAuthorizationIssue, Failure> ConversationBrowserUploadAuthorizations::issue(
    const std::string& resolutionID, const std::string& operationDigest,
    const std::vector<ConversationAttachmentSelection>& selections, int maximumFileCount) const {
  const auto invalidRequest = std::unexpected(failure(Failure::Case::invalidRequest));
  if (!isLowercaseCanonicalUuid(resolutionID) || !isBrowserUploadOperationDigest(operationDigest)) return invalidRequest;
  if (maximumFileCount < 1 || maximumFileCount > kMaximumFileCount || selections.empty() ||
      selections.size() > static_cast<std::size_t>(maximumFileCount)) {
    return invalidRequest;
  }
  std::vector<ConversationBrowserUploadValidatedSelection> validated;
  std::set<std::string> seen;
  for (const auto& selection : selections) {
    auto checked = validateSelection(selection);
    if (!checked) return std::unexpected(checked.error());
    validated.push_back(std::move(*checked));
  }
  for (const auto& file : validated) {
    if (!seen.insert(file.canonicalPath).second) return std::unexpected(failure(Failure::Case::invalidSelection));
  }

  ConversationBrowserUploadAuthorizationRecord record;
  record.token = foundation::Uuid::random().lowercaseText();
  const double now = wallSeconds_();
  record.resolutionID = resolutionID;
  record.operationDigest = operationDigest;
  record.issuedAt = now;
  record.expiresAt = now + ConversationBrowserUploadAuthorizationRecord::kValiditySeconds;
  for (const auto& file : validated) record.files.push_back(file.canonicalPath);
  const auto encoded = encodeBrowserUploadAuthorizationRecord(record);
  if (!encoded) return std::unexpected(failure(Failure::Case::recordWriteFailed, EINVAL));
  if (encoded->size() > ConversationBrowserUploadAuthorizationRecord::kMaximumBytes) {
    return std::unexpected(failure(Failure::Case::recordWriteFailed, EFBIG));
  }

  auto directory = createDirectory();
  if (!directory) return std::unexpected(directory.error());
  pruneExpired(*directory, now);
  const auto path = *directory / (record.token + kRecordSuffix);
  Descriptor recordFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (recordFile.get() < 0) return std::unexpected(failure(Failure::Case::recordWriteFailed, errno));
  if (const int error = writeDurably(recordFile, *encoded); error != 0) {
    ::unlink(path.c_str());
    return std::unexpected(failure(Failure::Case::recordWriteFailed, error));
  }

  ConversationBrowserUploadAuthorizationIssue issued{record.token, {}};
  for (const auto& file : validated) issued.files.push_back({file.name, file.byteCount});
  return issued;
}

void ConversationBrowserUploadAuthorizations::remove(const std::string& token) const {
  if (!isLowercaseCanonicalUuid(token)) return;
  const auto directory = this->directory();
  if (!directory) return;
  const auto path = *directory / (token + kRecordSuffix);
  if (isRegularOwnFile(path)) ::unlink(path.c_str());
}

void ConversationBrowserUploadAuthorizations::pruneExpired(const std::filesystem::path& folder, double nowSeconds) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  const std::string_view suffix = kRecordSuffix;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(suffix)) continue;
    const std::string token = name.substr(0, name.size() - suffix.size());
    if (!isLowercaseCanonicalUuid(token)) continue;
    struct stat status {};
    if (lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !isPrivateOwnedBy(status) ||
        !isRecordSized(status)) {
      continue;
    }
    const auto bytes = readSmallFile(entry.path());
    if (!bytes) continue;
    const auto record = decodeBrowserUploadAuthorizationRecord(*bytes);
    if (!record || record->token != token) continue;
    if (nowSeconds > record->expiresAt) ::unlink(entry.path().c_str());
  }
}

}  // namespace wayfern
