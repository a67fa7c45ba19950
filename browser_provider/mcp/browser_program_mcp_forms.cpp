// The form exchange of the MCP server: one "elicitation/create" request, then the wait for its answer,
// during which pings are answered, the running call's cancellation and the end of input end the wait,
// and every other line is set aside.
#include <utility>

#include "browser_provider/mcp/browser_program_mcp_server.hpp"

namespace browser_provider {

namespace {

BrowserProgramFormAnswer answerOf(const BrowserProgramJSONValue& response) {
  const foundation::Json* error = response.find("error");
  const foundation::Json* result = response.find("result");
  if (error == nullptr && result != nullptr) return {BrowserProgramJSONValue(*result), std::nullopt, std::nullopt};
  BrowserProgramFormAnswer answer;
  if (const foundation::Json* code = error != nullptr ? error->find("code") : nullptr; code != nullptr) {
    answer.rpcCode = integerValue(*code);
  }
  if (const std::string* message = error != nullptr ? error->findString("message") : nullptr; message != nullptr) {
    answer.rpcMessage = *message;
  }
  return answer;
}

}  // namespace

std::expected<BrowserProgramFormAnswer, BrowserProgramFailure> BrowserProgramMCPServer::askForm(
    const foundation::Json& runningID, const std::string& requestID, BrowserProgramJSONValue params) {
  if (!supportsFormElicitation_) return std::unexpected(BrowserProgramFailure::formElicitationUnsupported());
  BrowserProgramJSONValue request = foundation::Json(foundation::JsonObject{
      {"id", requestID}, {"jsonrpc", "2.0"}, {"method", "elicitation/create"}, {"params", std::move(params)}});
  if (auto sent = stdio_.send(request); !sent) return std::unexpected(std::move(sent.error()));
  while (true) {
    auto line = stdio_.readLine();
    if (!line) return std::unexpected(std::move(line.error()));
    if (!*line) {
      shouldStop_ = true;
      return std::unexpected(BrowserProgramFailure::programCancelled());
    }
    auto judged = judgeFormLine(runningID, requestID, std::move(**line));
    if (!judged) return std::unexpected(std::move(judged.error()));
    if (*judged) return std::move(**judged);
  }
}

std::expected<std::optional<BrowserProgramFormAnswer>, BrowserProgramFailure> BrowserProgramMCPServer::judgeFormLine(
    const foundation::Json& runningID, const std::string& requestID, std::string line) {
  std::optional<BrowserProgramMCPEnvelope> envelope = readMCPEnvelope(line);
  if (envelope) {
    const foundation::Json* id = envelope->id();
    const std::string* textID = id != nullptr ? id->ifString() : nullptr;
    if (textID != nullptr && *textID == requestID) return answerOf(envelope->message);
    if (isCancellationOf(*envelope, runningID)) return std::unexpected(BrowserProgramFailure::programCancelled());
    if (const std::string* method = envelope->method(); method != nullptr && *method == "ping" && id != nullptr) {
      if (auto sent = stdio_.send(makeSuccessResponse(*id, foundation::JsonObject{})); !sent) {
        return std::unexpected(std::move(sent.error()));
      }
      return std::nullopt;
    }
  }
  if (auto deferred = deferMessage(std::move(line)); !deferred) return std::unexpected(std::move(deferred.error()));
  return std::nullopt;
}

}  // namespace browser_provider
