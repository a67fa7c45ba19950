#pragma once
// For tests: the stand-in host through the handshake with a broker channel of the test's own.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/transport/host_link/bridge_handshake.hpp"
#include "browser_provider/transport/host_link/host_channel.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider::testing {

inline constexpr std::string_view kGeneration = "6f1c1c52-4d0e-4a3b-9a57-3a1d2b8e8f00";
inline constexpr std::string_view kClientInstance = "client-instance-1";

inline BrowserProgramJSONValue json(std::string_view text) { return BrowserProgramJSONValue(*foundation::readJson(text)); }

inline std::expected<std::string, BrowserProgramFrameReadFailure> greet(
    int descriptor, const CorvaneZurireviBrowserDiscoveryRecord& record, HostLinkDeadline deadline = std::nullopt) {
  return performBridgeHandshake(descriptor, record, std::string(kGeneration), std::string(kClientInstance), deadline);
}

// A host that published, accepted the broker and went through `handshake` and then `steps`.
struct GreetedHost {
  GreetedHost(const std::filesystem::path& root, std::vector<std::string> steps, std::string handshake = "ready")
      : host(root, withHandshake(std::move(steps), std::move(handshake))), record(host.published()) {}

  static std::vector<std::string> withHandshake(std::vector<std::string> steps, std::string handshake) {
    steps.insert(steps.begin(), {"accept", std::move(handshake)});
    steps.insert(steps.begin(), "publish");
    return steps;
  }

  ScriptedBridgeHost host;
  CorvaneZurireviBrowserDiscoveryRecord record;
};

// The broker's channel to `greeted`, connected and through the handshake.
inline std::unique_ptr<CorvaneZurireviHostChannel> openChannel(const GreetedHost& greeted,
                                                               std::function<void()> onClose = nullptr) {
  auto descriptor = connectHostSocket(greeted.record.socketPath, std::nullopt);
  if (!descriptor) throw std::runtime_error("cannot connect: " + descriptor.error().code());
  auto channel = std::make_unique<CorvaneZurireviHostChannel>(*descriptor, std::move(onClose));
  if (!greet(*descriptor, greeted.record)) throw std::runtime_error("the handshake failed");
  return channel;
}

inline void send(const CorvaneZurireviHostChannel& channel, std::string_view message) {
  if (!writeFrame(json(message), channel.descriptor(), kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes)) {
    throw std::runtime_error("cannot write the request");
  }
}

}  // namespace browser_provider::testing
