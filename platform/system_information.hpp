#pragma once
// Facts about this machine and process that reports carry. None of them fails: what cannot be read
// has a stated fallback.
#include <cstdint>
#include <string>

namespace platform {

// Processors the system has configured.
std::uint64_t processorCount();
// Physical memory in bytes.
std::uint64_t physicalMemoryBytes();
// Seconds since the system started, not counting time asleep.
double systemUptimeSeconds();
// The identifier of the process's current locale (from the environment, as "en_US").
std::string currentLocaleIdentifier();
// The identifier of the system's time zone now ("Europe/Berlin"): the TZ variable, else /etc/localtime,
// read again at each call; "Etc/Unknown" when it cannot be identified. Safe from any thread.
std::string currentTimeZoneIdentifier();

}  // namespace platform
