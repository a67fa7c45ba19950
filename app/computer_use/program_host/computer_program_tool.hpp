#pragma once
// ComputerProgramTool: the desktop program tool, "js" of the namespace
// "corvane_talvo_desktop". It checks a call's arguments, keeps one worker host per conversation of
// the current runtime launch (at most eight), runs one program per call with the execution's
// context, routes the program's native calls to the native methods, and answers with the program's
// output followed by the image-question usage. A conversation's worker ends with the conversation,
// with "reset": true, and when the runtime ends; the native side hears of every ended turn, of every
// thread whose worker is gone (its region scans and continuations end with it) and of the runtime's end.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/computer_use/program_host/computer_program_session_key.hpp"
#include "app/computer_use/program_host/computer_program_tool_call.hpp"
#include "app/computer_use/program_host/macos_computer_program_process.hpp"
#include "app/computer_use/tool_values/computer_tool_outcome.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class ComputerProgramTool final : public foundation::Actor {
 public:
  static inline constexpr std::size_t kSessionLimit = 8;

  // `process`: how every session's worker host starts its worker. `natives` serves the programs'
  // native calls.
  ComputerProgramTool(const boost::asio::any_io_executor& executor, MacOSComputerProgramProcessConfiguration process,
                      std::shared_ptr<ComputerProgramNativeRouting> natives);

  // The namespace object offered to the runtime.
  static const foundation::Json& toolSpecification();

  // `unavailable` for a call of another tool; every other call gets an answer. Calls of different
  // conversations run side by side, a second call of a busy conversation is refused.
  boost::asio::awaitable<ComputerToolOutcome> handle(ComputerProgramToolCall call);
  // After that turn ended.
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID);
  // When that conversation ended: its worker goes, at once or when its running call ends.
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID);
  // When the runtime ended: every worker goes. Calls may follow.
  boost::asio::awaitable<void> releaseAll();

 private:
  struct Arguments {
    std::string code;
    std::chrono::milliseconds timeout;
    bool reset = false;
  };

  boost::asio::awaitable<ComputerToolAnswer> run(ComputerProgramToolCall call, ComputerProgramSessionKey key);
  boost::asio::awaitable<ComputerToolAnswer> execute(const ComputerProgramToolCall& call,
                                                                  const ComputerProgramSessionKey& key,
                                                                  const Arguments& arguments);
  // The native side's state of the call's thread, once its worker is gone.
  boost::asio::awaitable<void> releaseNativeThread(const ComputerProgramToolCall& call);

  MacOSComputerProgramProcessConfiguration process_;
  std::shared_ptr<ComputerProgramNativeRouting> natives_;
  std::unordered_map<ComputerProgramSessionKey, std::shared_ptr<MacOSComputerProgramProcess>> sessions_;
  std::unordered_set<ComputerProgramSessionKey> activeSessions_;
  std::unordered_set<ComputerProgramSessionKey> releaseAfterExecution_;
};

}  // namespace wayfern
