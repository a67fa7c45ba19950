#include "platform/browser_installation/installation_error.hpp"

#include <cerrno>
#include <cstring>

#include "foundation/text/utf8.hpp"

namespace platform {
namespace {

constexpr std::size_t kDescriptionCharacters = 2048;
constexpr std::size_t kRecordedFailures = 4;

std::string codeDescription(std::int64_t code) {
  namespace c = installation_error_code;
  switch (code) {
    case c::fileNoSuchFile:
    case c::fileReadNoSuchFile:
      return "The file doesn't exist.";
    case c::fileReadNoPermission:
      return "The file couldn't be opened because you don't have permission to view it.";
    case c::fileReadCorruptFile:
      return "The file couldn't be opened because it isn't in the correct format.";
    case c::fileReadTooLarge:
      return "The file couldn't be opened because it is too large.";
    default:
      return "The file couldn't be opened.";
  }
}

std::int64_t codeForErrno(int errorNumber) {
  namespace c = installation_error_code;
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return c::fileReadNoSuchFile;
    case EACCES:
    case EPERM:
      return c::fileReadNoPermission;
    case EFBIG:
      return c::fileReadTooLarge;
    default:
      return c::fileReadUnknown;
  }
}

}  // namespace

InstallationError installationError(std::int64_t code) {
  return InstallationError{std::string(kInstallationErrorDomain), code, codeDescription(code), std::nullopt, nullptr};
}

InstallationError installationErrorFromErrno(int errorNumber, std::string_view path) {
  auto error = installationError(codeForErrno(errorNumber));
  error.filePath = std::string(path);
  error.underlying = std::make_shared<const InstallationError>(InstallationError{
      std::string(kPOSIXErrorDomain), errorNumber, std::strerror(errorNumber), std::nullopt, nullptr});
  return error;
}

InstallationError withFilePath(InstallationError error, std::string_view path) {
  error.filePath = std::string(path);
  return error;
}

BrowserChromeInstallationDiagnostic captureInstallationDiagnostic(std::string stage,
                                                                  std::optional<std::string> attemptedPath,
                                                                  std::vector<std::string> relatedPaths,
                                                                  const InstallationError* error) {
  BrowserChromeInstallationDiagnostic diagnostic{
      std::move(stage), std::move(attemptedPath), std::move(relatedPaths), {}, false};
  if (error == nullptr) return diagnostic;
  if (error->filePath) diagnostic.attemptedPath = error->filePath;
  for (const InstallationError* current = error; current != nullptr; current = current->underlying.get()) {
    if (diagnostic.failures.size() == kRecordedFailures) {
      diagnostic.underlyingErrorsTruncated = true;
      break;
    }
    const auto kept = foundation::text::prefixOfGraphemes(current->description, kDescriptionCharacters);
    diagnostic.failures.push_back(
        {current->domain, current->code, std::string(kept), kept.size() < current->description.size()});
  }
  return diagnostic;
}

InstallationFailureClass classifyInstallationFailure(const InstallationError& error) {
  namespace c = installation_error_code;
  if (error.domain != kInstallationErrorDomain) return {"Unreadable", false};
  switch (error.code) {
    case c::fileReadNoPermission:
      return {"PermissionDenied", false};
    case c::fileReadCorruptFile:
      return {"Corrupt", true};
    case c::fileReadNoSuchFile:
    case c::fileNoSuchFile:
      return {"Missing", true};
    case c::fileReadTooLarge:
      return {"ResourceLimit", false};
    default:
      return {"Unreadable", false};
  }
}

}  // namespace platform
