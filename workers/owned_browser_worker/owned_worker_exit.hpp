#pragma once
// How the owned-browser worker ends. Every end goes through `endOwnedWorkerProcess`: at once, without
// exit handlers, whatever its reader and guard threads are doing (the host learns the outcome from the
// last line written and the status), so nothing can run after a fatal report.
namespace workers {

inline constexpr int kOwnedWorkerStatusStopped = 0;
inline constexpr int kOwnedWorkerStatusDataError = 65;      // a protocol-error report or a "failed" report
inline constexpr int kOwnedWorkerStatusSoftwareError = 70;  // limits not installed, no JavaScript context
inline constexpr int kOwnedWorkerStatusOutputError = 74;    // an output line could not be written
inline constexpr int kOwnedWorkerStatusTemporaryFailure = 75;  // the resource guard

[[noreturn]] void endOwnedWorkerProcess(int status);

}  // namespace workers
