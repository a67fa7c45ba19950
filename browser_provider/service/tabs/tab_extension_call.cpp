#include "browser_provider/service/tabs/tab_extension_call.hpp"

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendTabExtensionCall(
    CorvaneZurireviBrowserConnectionBrokerClient& broker, const BrowserConnectionBrokerTarget& target,
    TabExtensionCall call, const std::function<void()>& onDispatched) {
  foundation::JsonObject arguments{{"namespace", call.apiNamespace},
                                   {"method", call.method},
                                   {"arguments", std::move(call.arguments)},
                                   {"resultContract", call.resultContract},
                                   {"interruptMethods", std::move(call.interruptMethods)},
                                   {"preserveConnectionOnResponseSilence", call.preserveConnectionOnResponseSilence}};
  if (call.timeoutMilliseconds) arguments.emplace("timeoutMs", *call.timeoutMilliseconds);
  if (call.interruptTabID) arguments.emplace("interruptTabId", *call.interruptTabID);
  return broker.request("connection.call", target, std::move(arguments), onDispatched);
}

std::string tabOperationDigest(std::string_view method, const foundation::Json& argument,
                               const foundation::Json* sourceTab) {
  foundation::JsonObject named{{"method", method}, {"argument", argument}};
  if (sourceTab != nullptr) named.emplace("sourceTab", *sourceTab);
  // The argument came from JSON text, so it always encodes.
  return sha256HexDigestString(foundation::sha256(encodedData(named).value_or("")));
}

foundation::JsonObject connectionTargetJSON(const BrowserConnectionBrokerTarget& target) {
  return {{"browserInstanceId", target.browserInstanceID}, {"connectionId", target.connectionID}};
}

}  // namespace browser_provider
