#pragma once
// The provider's end of the broker socket: one per process, shared by every browser connection. It
// connects lazily, greets, sends one request at a time and follows its progress to its answer. Every
// failure of the path to the broker comes back wrapped in the broker context (the operation and whether
// the request was written whole, so a caller knows whether it may have run); a failure the broker
// answered comes back as it decodes, and only that kind keeps the connection open.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "browser_provider/transport/broker_client/broker_client_settings.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/json/browser_program_json_outline.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserConnectionBrokerClient {
 public:
  explicit CorvaneZurireviBrowserConnectionBrokerClient(BrokerClientSettings settings);
  ~CorvaneZurireviBrowserConnectionBrokerClient();
  CorvaneZurireviBrowserConnectionBrokerClient(const CorvaneZurireviBrowserConnectionBrokerClient&) = delete;
  CorvaneZurireviBrowserConnectionBrokerClient& operator=(const CorvaneZurireviBrowserConnectionBrokerClient&) = delete;

  // One exchange, the lock held throughout. `onDispatched` runs once, on this thread, when the broker
  // reports a connection.call as sent to the host, or when such a call was written whole and its answer
  // is lost (the command may have reached the browser).
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> request(
      std::string_view operation, const std::optional<BrowserConnectionBrokerTarget>& target,
      foundation::JsonObject arguments, const std::function<void()>& onDispatched = nullptr);

  // `request` for a caller that reads a large result straight from its text: the result as the broker
  // wrote it, the whole frame checked as the value's decoder checks it, nothing decoded but the envelope.
  std::expected<BrowserProgramJSONText, BrowserProgramFailure> requestResultText(
      std::string_view operation, const std::optional<BrowserConnectionBrokerTarget>& target,
      foundation::JsonObject arguments);

  // "connection.invalidate" for the target; a failure is dropped after disconnecting.
  void invalidateConnection(const BrowserConnectionBrokerTarget& target);

  void disconnect();

  // Callers that must hold the client across calls (around `disconnect`) take this.
  std::recursive_mutex& lock() { return lock_; }

  // The client id and generation the broker accepted, while connected.
  std::optional<std::string> connectedClientID() const;
  std::optional<std::string> brokerGeneration() const;

 private:
  std::expected<void, BrowserProgramFailure> ensureConnection();
  std::expected<void, BrowserProgramFailure> greet(int descriptor, const std::string& clientID);
  // A result decoded, or kept as its text when the caller asked for that.
  using Result = std::variant<BrowserProgramJSONValue, BrowserProgramJSONText>;
  enum class ResultForm : bool { value, text };
  std::expected<Result, BrowserProgramFailure> send(std::string_view operation,
                                                    const std::optional<BrowserConnectionBrokerTarget>& target,
                                                    foundation::JsonObject arguments,
                                                    const std::function<void()>& onDispatched, ResultForm form);
  std::expected<Result, BrowserProgramFailure> exchange(std::string_view operation,
                                                        const std::optional<BrowserConnectionBrokerTarget>& target,
                                                        foundation::JsonObject arguments,
                                                        const std::function<void()>& onDispatched, ResultForm form);

  const BrokerClientSettings settings_;
  mutable std::recursive_mutex lock_;
  int descriptor_ = -1;
  std::optional<std::string> clientID_;
  std::optional<std::string> brokerGeneration_;
};

}  // namespace browser_provider
