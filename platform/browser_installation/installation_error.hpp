#pragma once
// The errors the installation inspection meets, in the vocabulary its evidence reports: a domain, a code
// and a description, the file the failing operation worked on and the error underneath. The codes are
// those of the file-error domain the evidence has always carried ("NSCocoaErrorDomain"); a system call's
// failure sits underneath as an error of the POSIX domain with its errno and text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser_installation/chrome_installation_evidence.hpp"

namespace platform {

inline constexpr std::string_view kInstallationErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::string_view kPOSIXErrorDomain = "NSPOSIXErrorDomain";

namespace installation_error_code {
inline constexpr std::int64_t fileNoSuchFile = 4;
inline constexpr std::int64_t fileReadUnknown = 256;
inline constexpr std::int64_t fileReadNoPermission = 257;
inline constexpr std::int64_t fileReadCorruptFile = 259;
inline constexpr std::int64_t fileReadNoSuchFile = 260;
inline constexpr std::int64_t fileReadTooLarge = 263;
}  // namespace installation_error_code

struct InstallationError {
  std::string domain;
  std::int64_t code = 0;
  std::string description;
  std::optional<std::string> filePath;
  std::shared_ptr<const InstallationError> underlying;
};

// An error of the file-error domain, described by its code.
InstallationError installationError(std::int64_t code);
// The file-error code for a system call's errno (ENOENT and ENOTDIR: no such file, EACCES and EPERM: no
// permission, EFBIG: too large, anything else: unknown), with the POSIX error underneath.
InstallationError installationErrorFromErrno(int errorNumber, std::string_view path);
// `error` with `path` as its file, replacing any it had.
InstallationError withFilePath(InstallationError error, std::string_view path);

// The diagnostic of a step: the error's file path replaces `attemptedPath` when it has one; its chain,
// outermost first, gives at most 4 failures with descriptions cut to 2,048 user-perceived characters.
BrowserChromeInstallationDiagnostic captureInstallationDiagnostic(std::string stage,
                                                                  std::optional<std::string> attemptedPath,
                                                                  std::vector<std::string> relatedPaths,
                                                                  const InstallationError* error);

struct InstallationFailureClass {
  std::string_view suffix;  // "PermissionDenied", "Corrupt", "Missing", "ResourceLimit" or "Unreadable"
  bool damage = false;      // corrupt or missing: the record is damaged, not merely unreadable
};
InstallationFailureClass classifyInstallationFailure(const InstallationError& error);

}  // namespace platform
