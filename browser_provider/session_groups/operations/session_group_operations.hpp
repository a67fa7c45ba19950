#pragma once
// "browser.sessionGroups": keeps related tabs of one window together as a Chrome tab group. One call
// performs one operation through the extension API of one browser connection and checks every answer
// it uses. The four changing operations read the state again and fail unless the change shows; one that
// fails after its request may have reached the browser reports its outcome unknown, with the digest of
// the call and the tab and group the program must know to repair it.
#include <expected>
#include <functional>
#include <memory>

#include "browser_provider/session_groups/operations/session_group_arguments.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"

namespace browser_provider {

// What an operation needs of the browser service.
struct SessionGroupCallInputs {
  SessionGroupTargetDecoding decodeTarget;
  // The cached connection of a target; the same object while the connection lasts.
  std::function<std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure>(
      const BrowserConnectionBrokerTarget&)>
      acquireConnection;
  // Carries the extension calls ("connection.call") to the acquired connection.
  CorvaneZurireviBrowserConnectionBrokerClient& broker;
};

// {"status": "succeeded", "target", "value", "decisionRequired": false}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeSessionGroups(
    const foundation::Json& arguments, const SessionGroupCallInputs& inputs);

// The digest of a call's arguments: SHA-256 of their sorted-key text with "/" written "\/".
std::string sessionGroupOperationDigest(const foundation::Json& arguments);

}  // namespace browser_provider
