#pragma once
// The provider executable the broker child runs, proven before each launch: a regular file (not a
// link) with an execute bit that no other user may write, whose SHA-256 is the one expected. The file is
// opened once; the hash is taken and the child runs through that same descriptor, so a file replaced
// at the path after the check is never run.
#include <expected>
#include <filesystem>
#include <string>

#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"
#include "platform/executable_file.hpp"

namespace wayfern {

// `artifactInvalid` for any failed check.
std::expected<platform::ExecutableFile, MacOSOwnedBrowserBrokerFailure> openVerifiedBrokerProvider(
    const std::filesystem::path& provider, const std::string& expectedSha256);

}  // namespace wayfern
