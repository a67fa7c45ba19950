#pragma once
// The target window's operator, main-window reader and activator for the coordinator's tests. Each
// records its requests and answers as scripted; by default the operator puts the target exactly where
// it was asked to, the reader finds the target the main window and the activator succeeds.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/companion/model/target_work/companion_target_activating.hpp"
#include "app/companion/model/target_work/companion_target_main_window_reading.hpp"
#include "app/companion/model/target_work/companion_target_window_operating.hpp"
#include "app/companion/presentation/testing/scripted_replies.hpp"

namespace wayfern::companion_presentation_testing {

class ScriptedTargetWindowOperator final : public CompanionTargetWindowOperating {
 public:
  using Result =
      std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>;

  boost::asio::awaitable<Result> performGeometryOperation(CompanionTargetWindowGeometryOperation operation) override {
    operations.push_back(operation);
    co_return co_await replies.reply(
        CompanionTargetWindowGeometryAcknowledgement::answering(operation, operation.requestedFrame));
  }

  ScriptedReplies<Result> replies;
  std::vector<CompanionTargetWindowGeometryOperation> operations;
};

class ScriptedTargetMainWindowReader final : public CompanionTargetMainWindowReading {
 public:
  using Result = std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure>;

  boost::asio::awaitable<Result> readMainWindow(WindowIdentity identity) override {
    reads.push_back(identity);
    co_return co_await replies.reply(CompanionTargetMainWindowEvidence::main{});  // co_await-temporary: trivial
  }

  // What the desktop holds active when asked.
  boost::asio::awaitable<std::optional<std::uint32_t>> readActiveWindow() override { co_return activeWindow; }

  ScriptedReplies<Result> replies;
  std::vector<WindowIdentity> reads;
  std::optional<std::uint32_t> activeWindow;
};

class ScriptedTargetActivator final : public CompanionTargetActivating {
 public:
  using Result = std::expected<void, CompanionTargetActivationFailure>;

  boost::asio::awaitable<Result> activateTarget(CompanionTargetActivationRequest request) override {
    requests.push_back(request);
    co_return co_await replies.reply({});  // co_await-temporary: constructor
  }

  ScriptedReplies<Result> replies;
  std::vector<CompanionTargetActivationRequest> requests;
};

}  // namespace wayfern::companion_presentation_testing
