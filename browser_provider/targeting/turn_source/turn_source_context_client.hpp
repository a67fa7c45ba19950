#pragma once
// One question to the application over its turn-source socket: connect, prove the peer, hello, ready,
// resolve, resolution, close. Every outcome, every failure included, becomes a resolution; nothing is
// retried and every call has its own connection, so calls from several threads may run at once.
#include <expected>
#include <memory>
#include <string_view>

#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "browser_provider/targeting/turn_source/browser_turn_source_context_client_failure.hpp"
#include "browser_provider/targeting/turn_source/turn_source_app_peer_validator.hpp"
#include "browser_provider/targeting/turn_source_readers.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

// Unavailable with "contextTransportNotConfigured" (nothing opened), "contextTransportUnavailable" (no
// connection), "contextHandshakeInvalid" (a ready message that fails a check),
// "contextTransportProtocolFailure" (the peer refused, a frame not written or read, a resolution that
// breaks a rule), or the application's own reason. Blocks for the exchange, each system call at most
// 3 seconds.
BrowserTurnSourceContextResolution resolveTurnSource(const BrowserTurnSourceContextClient& client,
                                                     const BrowserTurnSourceAppPeerValidating& validator,
                                                     const BrowserProgramToolCallContext& context);

// What the browser service asks where a turn came from; it never fails.
class BrowserTurnSourceContextReading {
 public:
  virtual ~BrowserTurnSourceContextReading() = default;
  virtual BrowserTurnSourceContextResolution resolveTurnSource(const BrowserProgramToolCallContext& context) const = 0;
};

// The application's socket as the service's reader.
class BrowserTurnSourceSocketReader final : public BrowserTurnSourceContextReading {
 public:
  BrowserTurnSourceSocketReader(BrowserTurnSourceContextClient client,
                                std::shared_ptr<const BrowserTurnSourceAppPeerValidating> validator)
      : client_(std::move(client)), validator_(std::move(validator)) {}
  BrowserTurnSourceContextResolution resolveTurnSource(const BrowserProgramToolCallContext& context) const override {
    return browser_provider::resolveTurnSource(client_, *validator_, context);
  }

 private:
  BrowserTurnSourceContextClient client_;
  std::shared_ptr<const BrowserTurnSourceAppPeerValidating> validator_;
};

// A "turn-source:resolution" message answering `requestID`; `responseInvalid` for any broken rule.
std::expected<BrowserTurnSourceContextResolution, BrowserTurnSourceContextClientFailure> parseTurnSourceResolution(
    const foundation::JsonObject& message, std::string_view requestID);

}  // namespace browser_provider
