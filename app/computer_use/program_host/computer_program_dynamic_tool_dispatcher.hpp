#pragma once
// ComputerProgramDynamicToolDispatcher: the desktop program tool, "js" of the namespace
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

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/computer_use/program_host/computer_program_session_key.hpp"
#include "app/computer_use/program_host/macos_computer_program_process.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class ComputerProgramDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching, public foundation::Actor {
 public:
  static inline constexpr std::size_t kSessionLimit = 8;

  // `process`: how every session's worker host starts its worker. `natives` serves the programs'
  // native calls.
  ComputerProgramDynamicToolDispatcher(const boost::asio::any_io_executor& executor,
                                       MacOSComputerProgramProcessConfiguration process,
                                       std::shared_ptr<ComputerProgramNativeRouting> natives);

  // The namespace object offered to the runtime.
  static const VadedJSONValue& toolSpecification();

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseAll() override;

 private:
  struct Arguments {
    std::string code;
    std::chrono::milliseconds timeout;
    bool reset = false;
  };

  boost::asio::awaitable<AgentRuntimeDynamicToolResponse> run(AgentRuntimeDynamicToolCall call, ComputerProgramSessionKey key);
  boost::asio::awaitable<AgentRuntimeDynamicToolResponse> execute(const AgentRuntimeDynamicToolCall& call,
                                                                  const ComputerProgramSessionKey& key,
                                                                  const Arguments& arguments);
  // The native side's state of the call's thread, once its worker is gone.
  boost::asio::awaitable<void> releaseNativeThread(const AgentRuntimeDynamicToolCall& call);

  MacOSComputerProgramProcessConfiguration process_;
  std::shared_ptr<ComputerProgramNativeRouting> natives_;
  std::unordered_map<ComputerProgramSessionKey, std::shared_ptr<MacOSComputerProgramProcess>> sessions_;
  std::unordered_set<ComputerProgramSessionKey> activeSessions_;
  std::unordered_set<ComputerProgramSessionKey> releaseAfterExecution_;
};

}  // namespace wayfern
