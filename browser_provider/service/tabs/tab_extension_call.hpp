#pragma once
// The extension requests of the tab calls: one "connection.call" each, with the options the request
// needs, and the operation digest that names a tab call in its failures and result.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct TabExtensionCall {
  std::string_view apiNamespace;
  std::string_view method;
  foundation::JsonArray arguments;
  std::string_view resultContract = "required";
  foundation::JsonArray interruptMethods = {};
  bool preserveConnectionOnResponseSilence = false;
  std::optional<std::int64_t> timeoutMilliseconds = std::nullopt;
  std::optional<std::int64_t> interruptTabID = std::nullopt;
};

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendTabExtensionCall(
    CorvaneZurireviBrowserConnectionBrokerClient& broker, const BrowserConnectionBrokerTarget& target,
    TabExtensionCall call, const std::function<void()>& onDispatched = nullptr);

// Lower-case hex SHA-256 of the canonical text of {"method", "argument"} and, when given, "sourceTab".
std::string tabOperationDigest(std::string_view method, const foundation::Json& argument,
                               const foundation::Json* sourceTab = nullptr);

// {"browserInstanceId", "connectionId"}.
foundation::JsonObject connectionTargetJSON(const BrowserConnectionBrokerTarget& target);

}  // namespace browser_provider
