#pragma once
// A script's dnsResolve: the host's first IPv4 address, looked up by the system's resolver. The resolver
// has no deadline of its own (a lost answer costs its 5 s retry), so the lookup runs on a thread of its
// own and the script goes on without an address once its deadline passes.
#include <chrono>
#include <optional>
#include <string>

namespace platform::proxy {

// The address in dotted form; none when the host has no IPv4 address or the answer came too late.
std::optional<std::string> lookUpIPv4Address(const std::string& host, std::chrono::steady_clock::time_point deadline);

}  // namespace platform::proxy
