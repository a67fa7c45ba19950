#pragma once
// For the live road's tests: extension calls through the provider's broker client and their answers.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider::live_road {

using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::kWaitLimit;

// What `find` finds (an optional), asked again every 100 ms until `timeout`; nothing when it never does.
template <class Find>
auto firstWithin(std::chrono::milliseconds timeout, Find find) -> decltype(find()) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (auto found = find();; found = find()) {
    if (found || std::chrono::steady_clock::now() > deadline) return found;
    std::this_thread::sleep_for(100ms);
  }
}

// The answer of an extension call, or the code it was refused with.
struct CallAnswer {
  std::optional<Json> result;
  std::string errorCode;
};

inline CallAnswer answerOf(const std::expected<BrowserProgramJSONValue, BrowserProgramFailure>& answer) {
  if (answer) return {Json(*answer), {}};
  const auto& failure = answer.error();
  if (failure.kind() == BrowserProgramFailure::Case::zurireviAPIError) {
    return {std::nullopt, failure.payloadAs<ZurireviErrorPayload>().code};
  }
  return {std::nullopt, failure.code()};
}

// The failure's code and evidence, for a failure message.
inline std::string failureText(const BrowserProgramFailure& failure) {
  return failure.code() + " " + foundation::writeJson(failure.evidenceJSON()).value_or("");
}

// One "connection.call" through the provider's broker client; `dispatched` counts its progress frames.
inline CallAnswer brokerCall(CorvaneZurireviBrowserConnectionBrokerClient& client,
                             const BrowserConnectionBrokerTarget& target, std::string_view ns, std::string_view method,
                             JsonArray arguments, int& dispatched) {
  return answerOf(client.request("connection.call", target,
                                 {{"namespace", ns},
                                  {"method", method},
                                  {"arguments", std::move(arguments)},
                                  {"resultContract", "required"},
                                  {"interruptMethods", JsonArray{}},
                                  {"preserveConnectionOnResponseSilence", false},
                                  {"timeoutMs", 10'000}},
                                 [&] { ++dispatched; }));
}

// The arguments of a "debugger.sendCommand" evaluating `expression` in the tab's page, by value.
inline JsonArray evaluation(std::int64_t tab, std::string_view expression) {
  return {JsonObject{{"tabId", tab}}, "Runtime.evaluate",
          JsonObject{{"expression", expression}, {"returnByValue", true}}};
}

// The first connection the broker lists, once it holds one.
inline std::optional<CorvaneZurireviBrowserDiscoveryRecord> brokerRecord(
    CorvaneZurireviBrowserConnectionBrokerClient& client) {
  return firstWithin(60s, [&]() -> std::optional<CorvaneZurireviBrowserDiscoveryRecord> {
    auto inventory = listBrowserConnections(client);
    if (!inventory || inventory->records.empty()) return std::nullopt;
    return inventory->records.front();
  });
}

// The id of the tab showing `url`, asked through the broker until there is one.
inline std::optional<std::int64_t> brokerTabShowing(CorvaneZurireviBrowserConnectionBrokerClient& client,
                                                     const BrowserConnectionBrokerTarget& target,
                                                     const std::string& url) {
  return firstWithin(kWaitLimit, [&]() -> std::optional<std::int64_t> {
    int dispatched = 0;
    const auto tabs = brokerCall(client, target, "tabs", "query", {JsonObject{}}, dispatched);
    for (const auto& shown : tabs.result && tabs.result->ifArray() ? *tabs.result->ifArray() : JsonArray{}) {
      const auto* found = shown.findString("url");
      if (found != nullptr && *found == url) return *shown.find("id")->ifInteger();
    }
    return std::nullopt;
  });
}

}  // namespace browser_provider::live_road
