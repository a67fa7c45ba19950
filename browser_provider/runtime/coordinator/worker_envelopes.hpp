#pragma once
// The envelope kinds between the coordinator and a program worker, and the limits of a run. Every
// envelope is one frame (browser_provider/frames) of at most 1 MiB holding an object with a string "kind".
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace browser_provider {

inline constexpr std::string_view kWorkerExecuteKind = "worker:execute";
inline constexpr std::string_view kWorkerBrowserCallKind = "worker:browserCall";
inline constexpr std::string_view kWorkerBrowserResultKind = "worker:browserResult";
inline constexpr std::string_view kWorkerCompletedKind = "worker:completed";
inline constexpr std::string_view kWorkerBrowserFailureKind = "worker:browserFailure";
inline constexpr std::string_view kWorkerFailedKind = "worker:failed";

// The argument that starts the provider's executable as a program worker.
inline constexpr std::string_view kBrowserProgramWorkerArgument = "--browser-program-worker-v1";

inline constexpr std::size_t kProgramSourceBytes = 65'536;
inline constexpr std::uint32_t kWorkerFramesRead = 128;
inline constexpr std::uint32_t kBrowserSubcalls = 64;

}  // namespace browser_provider
