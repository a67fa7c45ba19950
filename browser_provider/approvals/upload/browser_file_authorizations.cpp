#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "browser_provider/approvals/upload/browser_program_file_authorization_record.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/approvals/upload/browser_upload_authorization_directory.hpp"
#include "browser_provider/approvals/upload/browser_upload_failure.hpp"
#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

bool hasPrivateRecordStatus(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0 &&
         status.st_size >= 1 && static_cast<std::size_t>(status.st_size) <= BrowserFileAuthorizations::kMaximumRecordBytes;
}

// Written as comparisons that a NaN makes false, in the order the checks are made.
bool isBoundTo(const BrowserProgramFileAuthorizationRecord& record, std::string_view token,
               const BrowserProgramFileResolutionRequest& request, double now) {
  return record.schemaVersion == 1 && record.token == token && record.resolutionID == request.resolutionID &&
         record.operationDigest == request.operationDigest &&
         record.issuedAt <= now + BrowserFileAuthorizations::kMaximumIssueSkewSeconds && now <= record.expiresAt &&
         record.expiresAt - record.issuedAt <= BrowserFileAuthorizations::kMaximumLifetimeSeconds &&
         !record.files.empty() && record.files.size() <= BrowserFileAuthorizations::kMaximumFileCount;
}

}  // namespace

BrowserFileAuthorizations::BrowserFileAuthorizations(
    std::expected<std::filesystem::path, platform::LocationFailure> applicationSupport,
    std::function<double()> wallSeconds)
    : applicationSupport_(std::move(applicationSupport)), wallSeconds_(std::move(wallSeconds)) {}

std::expected<std::vector<BrowserProgramResolvedUploadFile>, BrowserProgramFailure>
BrowserFileAuthorizations::consumeFileAuthorization(std::string_view token,
                                                    const BrowserProgramFileResolutionRequest& request) const {
  if (!foundation::Uuid::isLowercaseText(token)) return authorizationInvalid("token-invalid");
  auto directory = BrowserUploadAuthorizationDirectory::open(applicationSupport_);
  if (!directory) return std::unexpected(std::move(directory.error()));
  const std::string name = std::string(token) + ".json";
  // Non-blocking, so a named pipe in the record's place cannot hold the open; the status check refuses it.
  foundation::UniqueDescriptor record(
      ::openat(directory->descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!record.isOpen()) return authorizationInvalid("authorization-record-unavailable-" + std::to_string(errno));
  struct stat status {};
  if (::fstat(record.get(), &status) != 0 || !hasPrivateRecordStatus(status)) {
    ::unlinkat(directory->descriptor(), name.c_str(), 0);
    return authorizationInvalid("authorization-record-metadata-invalid");
  }
  const auto bytes = readAuthorizationRecordBytes(record.get(), static_cast<std::size_t>(status.st_size));
  if (!bytes) return std::unexpected(bytes.error());
  if (::unlinkat(directory->descriptor(), name.c_str(), 0) != 0) {
    return authorizationInvalid("authorization-record-consume-failed-" + std::to_string(errno));
  }
  // The record is gone from here on, whatever the checks below find.
  const auto decoded = decodeFileAuthorizationRecord(*bytes);
  if (!decoded) return authorizationInvalid("authorization-record-json-invalid");
  if (!isBoundTo(*decoded, token, request, wallSeconds_())) return authorizationInvalid("authorization-record-binding-invalid");
  if (decoded->files.size() > 1 && !request.binding.isMultiple) {
    return std::unexpected(uploadFailure(BrowserFileUploadFailureKind::multipleFilesNotAllowed,
                                         "single-file-chooser-received-multiple-files"));
  }
  return resolveSelectedFiles(decoded->files);
}

}  // namespace browser_provider
