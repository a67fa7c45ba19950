#pragma once
// For tests: the extension behind one browser connection, scripted per "namespace.method" and reached over
// the answering broker's real socket, with the connection every target is acquired as. A call nobody
// scripted is refused as the extension refuses an unknown method.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider::testing {

class ScriptedExtension {
 public:
  // Answers one call from its "arguments" array.
  using Script = std::function<BrokerAnswer(const foundation::JsonArray& arguments)>;

  explicit ScriptedExtension(std::map<std::string, Script, std::less<>> scripts = {})
      : scripts_(std::move(scripts)),
        broker_([this](const BrokerRequest& request) { return answer(request); }),
        client_(broker_.makeClient()),
        connections_(
            std::make_shared<CorvaneZurireviBrowserConnection>(hostRecord("instance-1", "connection-1", 1), client_),
            client_) {}
  ~ScriptedExtension() { client_->disconnect(); }
  ScriptedExtension(const ScriptedExtension&) = delete;
  ScriptedExtension& operator=(const ScriptedExtension&) = delete;

  AnsweringBroker& broker() { return broker_; }
  SingleConnection& connections() { return connections_; }

  // The "connection.call" requests' parameter objects, in order.
  std::vector<foundation::JsonObject> calls() const {
    std::vector<foundation::JsonObject> sent;
    for (const auto& request : broker_.requests()) {
      if (request.operation == "connection.call") sent.push_back(request.arguments);
    }
    return sent;
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> run(
      BrowserCallOwner& owner, std::string_view method, const foundation::Json& arguments,
      BrowserProgramInvocationContext* invocation = nullptr) {
    const BrowserProgramJSONValue value(arguments);
    return owner.execute(BrowserOwnedCall{method, value, invocation, nullptr, nullptr, nullptr, nullptr, connections_});
  }

 private:
  BrokerAnswer answer(const BrokerRequest& request) {
    if (request.operation != "connection.call") return foundation::Json(nullptr);
    const std::string name = *foundation::findString(request.arguments, "namespace") + "." +
                             *foundation::findString(request.arguments, "method");
    const auto found = scripts_.find(name);
    if (found == scripts_.end())
      return BrowserProgramFailure::zurireviAPIError("METHOD_NOT_FOUND", "no method " + name);
    return found->second(*request.arguments.at("arguments").ifArray());
  }

  std::map<std::string, Script, std::less<>> scripts_;
  AnsweringBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  SingleConnection connections_;
};

// {"browserInstanceId": "instance-1", "connectionId": "connection-1"} and `fields`.
inline foundation::Json onTheConnection(foundation::JsonObject fields = {}) {
  fields.emplace("browserInstanceId", "instance-1");
  fields.emplace("connectionId", "connection-1");
  return fields;
}

}  // namespace browser_provider::testing
