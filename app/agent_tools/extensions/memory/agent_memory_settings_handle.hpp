#pragma once
// The backend of the memory settings: whether the agent keeps memories ("features.memories") and whether
// they stay in use when a conversation carries external context ("memories.disable_on_external_context",
// which holds the negation). It reads both from the runtime's layered configuration, writes a change into
// the user layer with the version it read, and reads again to prove the effective value is the one
// chosen; it also resets the memories the runtime keeps. It owns the personal instructions handle the
// same settings page edits.
//
// Main thread only: every member is read and written on `mainExecutor`, where every operation runs.
// Operations suspend while their requests run; `refresh` asked for meanwhile runs once afterwards, a
// change or reset is refused unless the settings are read and no other operation runs. Requests name
// the handle's own delivery channel, whose deliveries it drops. Observers hear of every change of an
// observed member; writing an equal value tells nobody.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_snapshot.hpp"
#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"
#include "app/runtime_service/agent_runtime_service.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

// `idle` (nothing read yet), `loading`, `ready`, or `failed` with why.
struct AgentMemorySettingsPhase {
  enum class Kind { idle, loading, ready, failed };
  Kind kind = Kind::idle;
  std::optional<AgentMemorySettingsFailure> failure;  // failed only

  static AgentMemorySettingsPhase idle() { return {Kind::idle, std::nullopt}; }
  static AgentMemorySettingsPhase loading() { return {Kind::loading, std::nullopt}; }
  static AgentMemorySettingsPhase ready() { return {Kind::ready, std::nullopt}; }
  static AgentMemorySettingsPhase failed(AgentMemorySettingsFailure failure) { return {Kind::failed, std::move(failure)}; }
  friend bool operator==(const AgentMemorySettingsPhase&, const AgentMemorySettingsPhase&) = default;
};

class AgentMemorySettingsHandle : public std::enable_shared_from_this<AgentMemorySettingsHandle> {
 public:
  // Every request's deadline: taken just before the request is handed to the bus.
  static constexpr std::chrono::milliseconds kRequestTimeout{30'000};

  // Hears of every reported failure with its operation's name ("refresh()", "resetMemories()", ...).
  using FailureReporter = std::function<void(const AgentMemorySettingsFailure&, std::string_view operation)>;
  // Selects one of the two settings of a snapshot.
  using EffectiveValue = bool (*)(const AgentMemorySettingsSnapshot&);

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    AgentRuntimeService runtime;
    std::optional<std::filesystem::path> vadedHomeURL;  // the runtime's VADED_HOME; none: nothing can be read
    foundation::Clock* clock = nullptr;                  // the requests' deadlines; required
    foundation::BlockingExecutor* blocking = nullptr;    // the instructions' file work; required
    FailureReporter reportFailure;                       // none: nothing is reported
    AgentPersonalizationInstructionsHandle::FailureReporter reportInstructionsFailure;  // none: the default
  };

  static std::shared_ptr<AgentMemorySettingsHandle> create(Dependencies dependencies);
  explicit AgentMemorySettingsHandle(Dependencies dependencies);
  AgentMemorySettingsHandle(const AgentMemorySettingsHandle&) = delete;
  AgentMemorySettingsHandle& operator=(const AgentMemorySettingsHandle&) = delete;

  // ---- Observed members ----
  const AgentMemorySettingsPhase& phase() const { return phase_; }
  const std::optional<AgentMemorySettingsSnapshot>& snapshot() const { return snapshot_; }
  const std::optional<AgentMemorySettingsOperation>& pendingOperation() const { return pendingOperation_; }
  const std::optional<AgentMemorySettingsFailure>& operationFailure() const { return operationFailure_; }
  bool didResetMemories() const { return didResetMemories_; }
  const std::optional<AgentMemorySettingsFailure>& resetFailure() const { return resetFailure_; }

  AgentPersonalizationInstructionsHandle& instructions() { return instructions_; }
  const std::optional<std::filesystem::path>& vadedHomeURL() const { return vadedHomeURL_; }

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // Reads the settings; asked for while a refresh or an operation runs, it runs once afterwards.
  boost::asio::awaitable<void> refresh();
  // Writes `wireValue` under `key` and verifies that `effectiveValue` of the snapshot read afterwards is
  // `expectedEffectiveValue`; a failure is re-read from the runtime, then kept in `operationFailure`.
  boost::asio::awaitable<void> mutate(AgentMemorySettingsOperation operation, AgentMemorySettingsKey key, bool wireValue,
                                      bool expectedEffectiveValue, EffectiveValue effectiveValue);
  // The two changes the settings page makes.
  boost::asio::awaitable<void> setMemoriesEnabled(bool enabled);
  boost::asio::awaitable<void> setAllowsExternalContext(bool allowed);
  // Asks the runtime to forget its memories. A failure stays in `resetFailure`; one that may have taken
  // effect stays there through later failed attempts until a reset succeeds.
  boost::asio::awaitable<void> resetMemories();

 private:
  struct Connection {
    std::shared_ptr<AgentRuntimeBusRequests> bus;
    AgentRuntimeDeliveryChannelID channelID;
  };
  using Connected = std::expected<Connection, AgentMemorySettingsFailure>;

  boost::asio::awaitable<Connected> ensureDeliverySubscription();
  boost::asio::awaitable<std::expected<AgentMemorySettingsSnapshot, AgentMemorySettingsFailure>> readSnapshot(
      const Connection& connection);
  boost::asio::awaitable<std::expected<AgentMemorySettingsSnapshot, AgentMemorySettingsFailure>> fetchSnapshot();
  boost::asio::awaitable<std::expected<void, AgentMemorySettingsFailure>> writeAndVerify(
      const AgentMemorySettingsSnapshot& start, AgentMemorySettingsKey key, bool wireValue, bool expectedEffectiveValue,
      EffectiveValue effectiveValue);
  boost::asio::awaitable<void> recoverSnapshot();
  void handleDeliveryFailure(const AgentMemorySettingsFailure& failure);
  // The operation ends; a refresh asked for meanwhile starts.
  void finishOperation();
  void startRequestedRefresh();
  void report(const AgentMemorySettingsFailure& failure, std::string_view operation) const;
  AgentRuntimeBusDeadline deadline() const;

  const boost::asio::any_io_executor mainExecutor_;
  const AgentRuntimeService runtime_;
  const std::optional<std::filesystem::path> vadedHomeURL_;
  foundation::Clock* const clock_;
  FailureReporter reportFailure_;
  AgentPersonalizationInstructionsHandle instructions_;

  AgentMemorySettingsPhase phase_;
  std::optional<AgentMemorySettingsSnapshot> snapshot_;
  std::optional<AgentMemorySettingsOperation> pendingOperation_;
  std::optional<AgentMemorySettingsFailure> operationFailure_;
  bool didResetMemories_ = false;
  std::optional<AgentMemorySettingsFailure> resetFailure_;
  // The refresh: none running, one running, or one owed once the refresh or operation running ends.
  enum class Refresh { none, running, owed };
  Refresh refresh_ = Refresh::none;

  // The delivery subscription: the open channel and the receive loop that drops its deliveries. The
  // loop holds the record weakly and clears `channel` when the channel ends.
  struct DeliverySubscription {
    std::shared_ptr<AgentRuntimeDeliveryChannel> channel;
    std::optional<foundation::OwnedTask<void>> task;
  };
  const std::shared_ptr<DeliverySubscription> deliverySubscription_ = std::make_shared<DeliverySubscription>();

  foundation::ObserverList observers_;
};

}  // namespace wayfern
