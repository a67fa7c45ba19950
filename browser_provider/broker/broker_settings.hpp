#pragma once
// What the broker mode reads from its environment, once, before it opens any descriptor.
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The nonce bound (kBrokerNonceMaximumBytes) is the one the clients check.
#include "browser_provider/transport/broker_client/broker_client_settings.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

namespace broker_variable {
inline constexpr std::string_view socket = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET";
inline constexpr std::string_view nonce = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE";
inline constexpr std::string_view runtimeGeneration = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION";
inline constexpr std::string_view listenerDescriptor = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_LISTENER_FD";
inline constexpr std::string_view parentProcessID = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_PARENT_PID";
}  // namespace broker_variable

struct BrowserConnectionBrokerSettings {
  std::string socketPath;
  std::string nonce;  // the secret of every hello: never logged
  std::optional<pid_t> parentProcessID;
  std::string brokerGeneration;
  // The generation came from the starter, who then reads the readiness line.
  bool publishesReadiness = false;
  // The starter bound and handed over the listener as descriptor 0.
  bool inheritsListener = false;
};

// The processes the rules compare the parent pid with.
struct BrokerProcessIdentity {
  pid_t own;
  pid_t realParent;
  static BrokerProcessIdentity current();
};

// `invalidArguments` for a missing or malformed variable, a listener descriptor other than "0", or one
// given without the generation or without a parent pid naming the real parent. Without a generation a
// fresh lower-case one is made.
std::expected<BrowserConnectionBrokerSettings, BrowserProgramFailure> brokerSettingsFromEnvironment(
    const platform::Environment& environment, BrokerProcessIdentity identity);

}  // namespace browser_provider
