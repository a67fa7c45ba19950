#pragma once
// The provider's MCP server: JSON-RPC 2.0 lines on one thread, protocol "2025-06-18", the one tool
// "run_browser". While a program runs, input is read only to notice the call's cancellation or the end of
// input, and to answer the forms the program needs; everything else is set aside and handled once the
// call has been answered, in arrival order.
#include <cstddef>
#include <deque>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/mcp/browser_program_form_requests.hpp"
#include "browser_provider/mcp/browser_program_mcp_messages.hpp"
#include "browser_provider/mcp/browser_program_mcp_stdio.hpp"
#include "browser_provider/mcp/browser_program_runner.hpp"

namespace browser_provider {

inline constexpr std::size_t kMaximumDeferredMCPMessages = 64;
inline constexpr std::size_t kMaximumDeferredMCPBytes = 1'048'576;

class BrowserProgramMCPServer {
 public:
  // `authorizations` reads the one-time records behind the answers of file forms.
  BrowserProgramMCPServer(BrowserProgramMCPStdio& stdio, BrowserProgramRunner& runner,
                          const BrowserFileAuthorizations& authorizations)
      : stdio_(stdio), runner_(runner), authorizations_(authorizations) {}

  // Serves until the input ends or a call saw it end. Fails only with a transport failure: a read
  // failure, an input line over the transport's limit, or an error response that could not be sent.
  std::expected<void, BrowserProgramFailure> run();

  // One input line: parsed, checked and dispatched. A failure is answered by the loop as -32600.
  std::expected<void, BrowserProgramFailure> handleMessage(std::string_view line);

  // Sets a line aside for the loop. Fails beyond 64 lines or 1,048,576 bytes; a request that cannot be
  // kept is answered -32603 for its id first, so its sender is not left waiting.
  std::expected<void, BrowserProgramFailure> deferMessage(std::string line);

  // The handlers the runner gets for the call with this request id.
  BrowserProgramRunHandlers handlersFor(const foundation::Json& requestID);

  // One form exchange while the call `runningID` runs: fails with formElicitationUnsupported when the
  // client announced no forms (nothing is sent), with programCancelled when the call is cancelled or the
  // input ends meanwhile (browser_program_mcp_forms.cpp).
  std::expected<BrowserProgramFormAnswer, BrowserProgramFailure> askForm(const foundation::Json& runningID,
                                                                         const std::string& requestID,
                                                                         BrowserProgramJSONValue params);

  bool supportsFormElicitation() const { return supportsFormElicitation_; }
  bool shouldStop() const { return shouldStop_; }

 private:
  std::expected<void, BrowserProgramFailure> dispatch(const BrowserProgramMCPEnvelope& envelope);
  std::expected<void, BrowserProgramFailure> handleInitialize(const foundation::Json& id, const foundation::Json* params);
  std::expected<void, BrowserProgramFailure> handleToolsList(const foundation::Json* id);
  std::expected<void, BrowserProgramFailure> handleRunBrowserCall(const foundation::Json* id,
                                                                  const foundation::Json* params);
  std::expected<void, BrowserProgramFailure> requireReady() const;

  // The -32603 answer of a request line that is not kept, so its sender is not left waiting; nothing for
  // any other line.
  std::expected<void, BrowserProgramFailure> answerUnkeptRequest(std::string_view line);
  // The cancellation check of the running call.
  std::expected<bool, BrowserProgramFailure> pollCancellation(const foundation::Json& runningID);
  // Judges one line read while a form waits: nothing to go on waiting, else the answer.
  std::expected<std::optional<BrowserProgramFormAnswer>, BrowserProgramFailure> judgeFormLine(
      const foundation::Json& runningID, const std::string& requestID, std::string line);

  BrowserProgramMCPStdio& stdio_;
  BrowserProgramRunner& runner_;
  const BrowserFileAuthorizations& authorizations_;
  std::deque<std::string> deferredMessages_;
  std::size_t deferredMessageBytes_ = 0;
  bool initialized_ = false;
  bool receivedInitializedNotification_ = false;
  bool supportsFormElicitation_ = false;
  bool shouldStop_ = false;
};

}  // namespace browser_provider
