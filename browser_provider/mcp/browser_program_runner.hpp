#pragma once
// What the MCP server needs of the program runtime: run one program for one tool call, with the hooks
// through which the running program reaches the MCP client (the cancellation check and the forms).
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/tool_call/browser_program_image_content.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

struct BrowserProgramRunOutcome {
  BrowserProgramJSONValue finalValue;
  std::vector<BrowserProgramImageContent> images;  // in the order of the tool result's image list
};

// The answer the client gave to one form: its "result", or the JSON-RPC error it sent instead.
struct BrowserProgramFormAnswer {
  std::optional<BrowserProgramJSONValue> result;  // absent when the answer had an "error" or no "result"
  std::optional<std::int64_t> rpcCode;             // the error's integer "code", when there is one
  std::optional<std::string> rpcMessage;           // the error's text "message", when there is one
};

// Bound to the server and to the request id of the running call.
struct BrowserProgramRunHooks {
  // Whether the call was cancelled (or the input ended) since the last check; never blocks.
  std::function<std::expected<bool, BrowserProgramFailure>()> pollCancellation;
  // Puts one form before the user and waits, without a time-out, for the answer. `requestID` is the
  // form's JSON-RPC id; `params` the "elicitation/create" parameters. Fails with
  // formElicitationUnsupported when the client announced no form support (nothing is sent), with
  // programCancelled when the call was cancelled or the input ended meanwhile.
  std::function<std::expected<BrowserProgramFormAnswer, BrowserProgramFailure>(std::string requestID,
                                                                             BrowserProgramJSONValue params)>
      askForm;
};

class BrowserProgramRunner {
 public:
  virtual ~BrowserProgramRunner() = default;
  virtual std::expected<BrowserProgramRunOutcome, BrowserProgramFailure> run(
      std::string_view code, const BrowserProgramToolCallContext& context, const BrowserProgramRunHooks& hooks) = 0;
};

}  // namespace browser_provider
