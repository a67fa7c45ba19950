#pragma once
// How long a settle waits before its first look at a target: Chromium-based and Electron-based programs
// and web browsers post their accessibility changes late, so they get longer.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace wayfern {

inline constexpr std::chrono::milliseconds kObservationInitialDelay{100};
inline constexpr std::chrono::milliseconds kObservationBrowserInitialDelay{250};

// 250 ms when the executable's directory holds the Chromium runtime's snapshot files (Chromium builds
// and Electron programs ship them beside the executable), or when the program's desktop entry declares
// it handles "http" links; 100 ms otherwise, also when either cannot be read.
std::chrono::milliseconds observationInitialDelay(const std::optional<std::filesystem::path>& executable,
                                                  const std::optional<std::filesystem::path>& desktopEntry);

// Of a running process, from its executable (/proc/<pid>/exe); no desktop entry.
std::chrono::milliseconds observationInitialDelayOfProcess(std::int32_t processID);

}  // namespace wayfern
