#pragma once
// The one failure that leaves the office tools installer, with the fixed texts people and the agent
// see, and the conversion that turns any other error of an installer step into it.
#include <cstdint>
#include <string>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define MACOS_OFFICE_TOOLS_FAILURE_CASES                                                                   \
  ((download, std::string))                                                                                \
  ((httpStatus, std::int64_t))                                                                             \
  ((integrity, Integrity, ((std::string, path))((std::string, reason))))                                   \
  ((filesystem, Filesystem, ((std::string, operation))((std::string, reason))))                            \
  ((command, Command, ((std::string, executable))((std::int32_t, status))((std::string, diagnostic))))     \
  ((cleanup, Cleanup, ((std::string, original))((std::string, reason))))                                   \
  ((unsupportedArchitecture))                                                                              \
  ((busy))                                                                                                 \
  ((cancelled))

class MacOSOfficeToolsFailure {
 public:
  // `path` is absolute, or relative to the directory a check walked, as each check says.
  struct Integrity {
    std::string path;
    std::string reason;
    friend bool operator==(const Integrity&, const Integrity&) = default;
  };
  struct Filesystem {
    std::string operation;  // one of the operation names below
    std::string reason;
    friend bool operator==(const Filesystem&, const Filesystem&) = default;
  };
  // A tool that ended with a non-zero status (the signal number when a signal ended it).
  struct Command {
    std::string executable;
    std::int32_t status = 0;
    std::string diagnostic;  // the start of its output
    friend bool operator==(const Command&, const Command&) = default;
  };
  // Tidying up after `original` (the first failure's text) failed too.
  struct Cleanup {
    std::string original;
    std::string reason;
    friend bool operator==(const Cleanup&, const Cleanup&) = default;
  };
  using Payload = std::variant<std::monostate, std::string, std::int64_t, Integrity, Filesystem, Command, Cleanup>;
  FOUNDATION_FAILURE_CASES(MacOSOfficeToolsFailure, MACOS_OFFICE_TOOLS_FAILURE_CASES);

  // The failure's text, shown and logged wherever it appears as text ("Download HTTP 404",
  // "Integrity: <path>: <reason>", "Office Tools installation is already running.", ...).
  std::string description() const;
};

// The operations named by `filesystem` failures.
namespace office_tools_operation {
inline constexpr const char* openInstallLock = "openInstallLock";
inline constexpr const char* lockInstallation = "lockInstallation";
inline constexpr const char* closeInstallLock = "closeInstallLock";
inline constexpr const char* createCommandLog = "createCommandLog";
inline constexpr const char* cancelCommand = "cancelCommand";
inline constexpr const char* installOfficeTools = "installOfficeTools";
}  // namespace office_tools_operation

// "errno=<number>", the reason of the `filesystem` failures that carry a system error.
std::string errnoReason(int errorNumber);

// Any error an installer step passes on: one of the installer's own failures, the cancellation of the
// running task, or an error of the platform (a file, process or decoding error) with its text.
class OfficeToolsStepError {
 public:
  struct Cancellation {
    friend bool operator==(const Cancellation&, const Cancellation&) = default;
  };
  struct PlatformError {
    std::string text;
    friend bool operator==(const PlatformError&, const PlatformError&) = default;
  };

  OfficeToolsStepError(MacOSOfficeToolsFailure failure) : error_(std::move(failure)) {}
  static OfficeToolsStepError cancellation() { return OfficeToolsStepError(Cancellation{}); }
  static OfficeToolsStepError platform(std::string text) {
    return OfficeToolsStepError(PlatformError{std::move(text)});
  }

  const MacOSOfficeToolsFailure* failure() const { return std::get_if<MacOSOfficeToolsFailure>(&error_); }
  bool isCancellation() const { return std::holds_alternative<Cancellation>(error_); }
  // The error's own text: a failure's description, the platform error's text, or the cancellation's.
  std::string text() const;
  friend bool operator==(const OfficeToolsStepError&, const OfficeToolsStepError&) = default;

 private:
  explicit OfficeToolsStepError(std::variant<MacOSOfficeToolsFailure, Cancellation, PlatformError> error)
      : error_(std::move(error)) {}
  std::variant<MacOSOfficeToolsFailure, Cancellation, PlatformError> error_;
};

// A failure unchanged; the cancellation as `cancelled`; any other error as `filesystem` with the
// operation "installOfficeTools" and the error's text. Nothing else leaves the installer.
MacOSOfficeToolsFailure officeToolsFailure(const OfficeToolsStepError& error);

}  // namespace wayfern
