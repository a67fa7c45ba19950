#pragma once
// The owned-browser preparation's lifecycle step: start the service on the runtime's root and hand the
// lifecycle helper its socket and nonce through the owned-browser environment.
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wayfern {

class MacOSOwnedBrowserProcessLifecycleService;

// CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET and CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE with their values, or
// the diagnostic "processLifecycleStartup." and the start's failure.
std::expected<std::vector<std::pair<std::string, std::string>>, std::string> startOwnedBrowserProcessLifecycle(
    MacOSOwnedBrowserProcessLifecycleService& service, const std::filesystem::path& runtimeRoot);

}  // namespace wayfern
