#include "browser_provider/service/scripted/scripted_browser_service.hpp"

#include <utility>

namespace browser_provider {
namespace {

// The scripted answer for `method`, or nothing when the script has none.
template <typename Value>
std::expected<std::optional<Value>, BrowserProgramFailure> scriptedAnswer(
    const std::map<std::string, std::expected<Value, BrowserProgramFailure>, std::less<>>& answers,
    std::string_view method) {
  const auto answer = answers.find(method);
  if (answer == answers.end()) return std::nullopt;
  if (!answer->second) return std::unexpected(answer->second.error());
  return *answer->second;
}

}  // namespace

std::vector<std::string> ScriptedBrowserService::operations() const {
  std::vector<std::string> names;
  for (const auto& question : questions) names.push_back(question.operation);
  return names;
}

void ScriptedBrowserService::note(std::string operation, std::string_view method, std::string_view requestID) {
  questions.push_back({std::move(operation), std::string(method), std::string(requestID)});
}

std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
ScriptedBrowserService::prepareConnection(std::string_view method, const BrowserProgramJSONValue&,
                                          std::string_view requestID, BrowserProgramInvocationContext&) {
  note("prepareConnection", method, requestID);
  auto setup = scriptedAnswer(script.setups, method);
  if (!setup) return std::unexpected(std::move(setup.error()));
  return setup->value_or(nullptr);
}

std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> ScriptedBrowserService::observeSetupConnection(
    const BrowserProgramConnectionSetupRequest&, std::string_view method, const BrowserProgramJSONValue&,
    BrowserProgramInvocationContext&, std::vector<BrowserProgramJSONValue>& observedConnections) {
  note("observeSetupConnection", method);
  observedConnections = script.inventory;
  if (script.looks.empty()) return BrowserSetupConnectionObservation::notYet;
  auto look = std::move(script.looks.front());
  script.looks.pop_front();
  return look;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ScriptedBrowserService::resolveSourceTarget(
    BrowserProgramInvocationContext&, bool, const BrowserProgramConnectionSetupRequest*) {
  note("resolveSourceTarget");
  return script.sourceTarget;
}

BrowserProgramJSONValue ScriptedBrowserService::connectionWaitResult(
    const BrowserProgramConnectionSetupRequest&, const BrowserSetupConnectionNotObserved& outcome,
    const std::vector<BrowserProgramJSONValue>& observedConnections, const BrowserProgramJSONValue& resolvedSourceTarget) {
  note("connectionWaitResult");
  foundation::JsonArray observed(observedConnections.begin(), observedConnections.end());
  return foundation::JsonObject{{"code", outcome.code},
                                {"observedConnections", std::move(observed)},
                                {"reason", outcome.reason},
                                {"sourceTarget", resolvedSourceTarget}};
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
ScriptedBrowserService::makeApprovalRequest(std::string_view method, const BrowserProgramJSONValue&,
                                            std::string_view requestID, BrowserProgramInvocationContext&) {
  note("makeApprovalRequest", method, requestID);
  return scriptedAnswer(script.approvals, method);
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
ScriptedBrowserService::makeFileResolutionRequest(std::string_view method, const BrowserProgramJSONValue&,
                                                  std::string_view requestID, BrowserProgramInvocationContext&) {
  note("makeFileResolutionRequest", method, requestID);
  return scriptedAnswer(script.fileResolutions, method);
}

std::expected<std::optional<ScriptedBrowserService::Deadline>, BrowserProgramFailure>
ScriptedBrowserService::deferBrowserCall(std::string_view method, const BrowserProgramJSONValue&,
                                         std::string_view requestID, BrowserProgramInvocationContext&) {
  note("deferBrowserCall", method, requestID);
  return scriptedAnswer(script.deferrals, method);
}

std::vector<BrowserProgramDeferredBrowserCompletion> ScriptedBrowserService::takeDeferredCompletions(
    std::string_view invocationID) {
  const auto ready = completions.find(invocationID);
  if (ready == completions.end()) return {};
  auto taken = std::move(ready->second);
  completions.erase(ready);
  return taken;
}

void ScriptedBrowserService::extendInvocationWaiters(std::string_view, std::chrono::duration<double> interval) {
  note("extendInvocationWaiters");
  extensions.push_back(interval.count());
}

std::optional<BrowserProgramFailure> ScriptedBrowserService::finishInvocation(std::string_view) {
  note("finishInvocation");
  return script.cleanupFailure;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ScriptedBrowserService::executeCall(
    std::string_view method, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext&,
    const BrowserProgramActionApprovalRequest* approval, const BrowserProgramFileResolutionRequest* fileResolution,
    const std::vector<BrowserProgramResolvedUploadFile>* acceptedFiles) {
  questions.push_back({"executeCall", std::string(method), {}, approval != nullptr, fileResolution != nullptr,
                       acceptedFiles ? acceptedFiles->size() : 0});
  if (auto answer = scriptedAnswer(script.results, method); !answer || *answer) {
    if (!answer) return std::unexpected(std::move(answer.error()));
    return std::move(**answer);
  }
  return BrowserProgramJSONValue(foundation::JsonObject{{"arguments", arguments}, {"method", std::string(method)}});
}

}  // namespace browser_provider
