#pragma once
// The worker host's view of the native methods: each request of a running program goes to the router
// with its execution's scope and image budget, and its answer back as the host's reply. The turn, thread
// and runtime hooks reach the menu protection, the settler, accessibility enablement and the native
// service's releases and shutdown, and the end of the person's keyboard takeover.
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/computer_use/input/foreground/agent_window_activation.hpp"
#include "app/computer_use/native_service/computer_native_service.hpp"
#include "app/computer_use/program_native/computer_program_action_observation.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_outline_routing.hpp"

namespace wayfern {

class ComputerProgramRouterNatives final : public ComputerProgramOutlineRouting {
 public:
  // Executions running at once, at most one per session of the tool; older budgets are dropped.
  static constexpr std::size_t kRememberedExecutions = 16;

  // Gives back what a program kept once it ended (its background focus leases), answering the failures
  // met doing so.
  using ProgramEnd = std::function<boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>>(foundation::Uuid programID)>;

  // Each execution's window baselines, from `makeWindowObservations` (none: no baselines are kept).
  using WindowObservationsMaker = std::function<std::shared_ptr<MacOSComputerProgramActionWindowObservations>()>;

  // All outlive this. With `observation`, a turn's end and a cancelled call stop their menu watches, and the stop ends every
  // menu watch and every settle; with `activations`, a turn's end and the stop give the agent the
  // foreground again.
  ComputerProgramRouterNatives(ComputerProgramNativeRouter& router, const ComputerNativeService& service,
                               WindowObservationsMaker makeWindowObservations = {},
                               const ComputerProgramActionObservationParts* observation = nullptr,
                               MacOSComputerAgentWindowActivation* activations = nullptr, ProgramEnd programEnd = {})
      : router_(router),
        service_(service),
        makeWindowObservations_(std::move(makeWindowObservations)),
        observation_(observation),
        activations_(activations),
        programEnd_(std::move(programEnd)) {}

  boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) override;
  boost::asio::awaitable<void> releaseTurn(ComputerToolCallScope turn) override;
  boost::asio::awaitable<void> releaseAll() override;
  boost::asio::awaitable<void> stopThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> stopCancelledCall(ComputerToolCallScope call) override;
  boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> endProgram(foundation::Uuid programID) override;

 private:
  // What every native call of an execution shares.
  struct Execution {
    foundation::Uuid programID;
    std::shared_ptr<ComputerProgramImageOutputBudget> budget;
    std::shared_ptr<MacOSComputerProgramActionWindowObservations> windowObservations;
  };
  // Remembers the execution's scope, whose menu watches the stop ends.
  Execution executionOf(const foundation::Uuid& programID, const ComputerToolCallScope& scope);
  boost::asio::awaitable<void> stopMenuWatches(std::vector<ComputerToolCallScope> scopes);
  // The menu watches of `scope`, which the stop no longer needs to end.
  boost::asio::awaitable<void> stopWatchesOf(ComputerToolCallScope scope);
  // Gives back the accessibility enablement held for the scopes `matching` accepts.
  boost::asio::awaitable<void> releaseEnablement(ComputerToolCallScopePredicate matching);

  ComputerProgramNativeRouter& router_;
  const ComputerNativeService& service_;
  WindowObservationsMaker makeWindowObservations_;
  const ComputerProgramActionObservationParts* observation_;
  MacOSComputerAgentWindowActivation* activations_;
  ProgramEnd programEnd_;
  std::mutex executionsMutex_;
  std::deque<Execution> executions_;
  std::unordered_set<ComputerToolCallScope> watchedScopes_;
};

}  // namespace wayfern
