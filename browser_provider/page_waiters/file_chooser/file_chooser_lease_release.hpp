#pragma once
// Giving back the debugger lease a file chooser's tab was held by, for a chooser whose upload never came.
#include <chrono>
#include <optional>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// How long a chooser's lease release may take, whether the upload used it or not.
inline constexpr std::chrono::seconds kFileChooserLeaseReleaseTime{2};

// The lease on `connection` released; a refusal or a thrown error is the upload's cleanupFailed for the chooser's
// tab, returned so the caller can go on releasing others.
std::optional<BrowserProgramFailure> releaseFileChooserLease(CorvaneZurireviBrowserConnection& connection,
                                                             const BrowserFileChooserBinding& binding);

}  // namespace browser_provider
