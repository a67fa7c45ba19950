#pragma once
// Every way supervising the connection broker child can fail. The text form is the case name, with the
// values in parentheses for the first three: `launchFailed(code: 2)`, `exited(status: 9)`,
// `socketSetupFailed(operation: "bind", code: 98)`.
#include <cstdint>
#include <string>

namespace wayfern {

struct MacOSOwnedBrowserBrokerFailure {
  enum class Case {
    launchFailed,           // the child could not be started; `code` is the system error number
    exited,                 // never raised: what a ready child's unexpected exit is reported with
    socketSetupFailed,      // `operation` "socket", "cloexec", "bind" or "listen", `code` the error number
    invalidConfiguration,   // not a path, a socket path no address names, or a digest not 64 lowercase hex
    artifactInvalid,        // the provider is no executable regular file, unreadable, or of another digest
    directoryInvalid,       // the generation directory is not ours and private, was replaced, or the
                            // socket path is taken when a listener is to be made
    alreadyStarted,         // a child exists, or recovery was stopped
    readinessInvalid,       // no, a malformed or a wrong readiness line, or the child went before it
    readinessTimedOut,      // no readiness line within the deadline
    cancelled,              // the task awaiting readiness was cancelled
    terminationFailed,      // the child still ran after SIGKILL and its wait
    socketIdentityChanged,  // the socket file is not the one bound, or could not be removed
  };

  Case kind;
  std::int32_t code = 0;    // launchFailed, socketSetupFailed
  std::int32_t status = 0;  // exited
  std::string operation;    // socketSetupFailed

  static MacOSOwnedBrowserBrokerFailure of(Case kind) { return {kind, 0, 0, {}}; }
  static MacOSOwnedBrowserBrokerFailure launchFailed(std::int32_t code) { return {Case::launchFailed, code, 0, {}}; }
  static MacOSOwnedBrowserBrokerFailure exited(std::int32_t status) { return {Case::exited, 0, status, {}}; }
  static MacOSOwnedBrowserBrokerFailure socketSetupFailed(std::string operation, std::int32_t code) {
    return {Case::socketSetupFailed, code, 0, std::move(operation)};
  }

  std::string text() const;
  friend bool operator==(const MacOSOwnedBrowserBrokerFailure&, const MacOSOwnedBrowserBrokerFailure&) = default;
};

}  // namespace wayfern
