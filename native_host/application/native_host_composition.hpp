#pragma once
// Start-up: the default discovery location, the peer validator of the provider, the socket endpoint with
// fresh random ids, and the transport session, composed into the application. A failure here ends the
// host with status 25 and its bridge code, or "host.startupUnclassifiedFailure".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "native_host/application/native_host_application.hpp"
#include "platform/environment.hpp"

namespace native_host {

struct NativeHostTrustAnchor {
  std::span<const std::uint8_t> publicKey;  // the key the manifest of our executables is signed with
  std::filesystem::path manifest;           // the signed manifest of the package the host runs from
};

// The startup failure's code.
std::expected<std::unique_ptr<CorvaneZurireviNativeHostApplication>, std::string> makeDefaultNativeHostApplication(
    const NativeHostTrustAnchor& trust, const platform::Environment& environment = platform::Environment::process());

// The host's whole run: start-up, the loop and its end; the exit status.
int runNativeHost(const NativeHostTrustAnchor& trust);

}  // namespace native_host
