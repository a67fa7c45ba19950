#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

constexpr auto kRefreshSkillsTimeout = std::chrono::seconds(5);
// Deliveries taken in one visit; observers hear of the batch's changes once.
constexpr std::int64_t kDeliveryBatch = 256;

bool retriedOnce(const AgentExtensionSettingsFailure& failure) {
  if (failure.kind() != AgentExtensionSettingsFailure::Case::runtime) return false;
  switch (std::get<AgentRuntimeBusFailure>(failure.payload()).kind()) {
    case AgentRuntimeBusFailure::Case::commandQueueFull:
    case AgentRuntimeBusFailure::Case::deadlineExceeded:
    case AgentRuntimeBusFailure::Case::transport:
      return true;
    default:
      return false;
  }
}

}  // namespace

AgentExtensionSettingsHandle::AgentExtensionSettingsHandle(Dependencies dependencies)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      runtime_(std::move(dependencies.runtime)),
      skillsWorkspaceURL_(std::move(dependencies.skillsWorkspaceURL)),
      authorizationOpener_(std::move(dependencies.authorizationOpener)),
      readMcpList_(std::move(dependencies.readMcpList)),
      clock_(dependencies.clock),
      reportOperationFailure_(std::move(dependencies.reportOperationFailure)),
      collationLocale_(std::move(dependencies.collationLocale)) {
  if (!authorizationOpener_ || !readMcpList_ || !clock_) {
    foundation::contractViolation("AgentExtensionSettingsHandle needs an authorization opener, an MCP list reader and a clock");
  }
}

AgentExtensionSettingsHandle::~AgentExtensionSettingsHandle() = default;

AgentExtensionSettingsHandle::ReadMcpList AgentExtensionSettingsHandle::defaultReadMcpList(foundation::Clock& clock) {
  return [clock = &clock](std::shared_ptr<AgentRuntimeBusRequests> bus, AgentRuntimeDeliveryChannelID channelID) {
    return listMcpServerStatuses(std::move(bus), channelID, *clock);
  };
}

// ---- Observation ----

template <class T>
void AgentExtensionSettingsHandle::assign(T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  notify();
}

template <class T>
void AgentExtensionSettingsHandle::assignAlways(T& member, T value) {
  member = std::move(value);
  notify();
}

void AgentExtensionSettingsHandle::notify() {
  if (telling_ != Telling::atOnce) {
    telling_ = Telling::owedAtBatchEnd;
    return;
  }
  observers_.notify();
}

std::uint64_t AgentExtensionSettingsHandle::addObserver(std::function<void()> observer) {
  return observers_.add(std::move(observer));
}

void AgentExtensionSettingsHandle::removeObserver(std::uint64_t token) { observers_.remove(token); }

void AgentExtensionSettingsHandle::report(std::string_view operation, const AgentExtensionSettingsFailure& failure) const {
  if (reportOperationFailure_) reportOperationFailure_("extension_settings", operation, failure);
}

std::optional<std::string> AgentExtensionSettingsHandle::workspacePath() const {
  if (!skillsWorkspaceURL_) return std::nullopt;
  return skillsWorkspaceURL_->string();
}

// ---- The delivery subscription ----

boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>>
AgentExtensionSettingsHandle::ensureDeliverySubscription() {
  const auto bus = busInterfaceOf<AgentRuntimeBusRequests>(runtime_.bus());
  if (!bus) {
    if (const auto* failure = runtime_.failure()) co_return std::unexpected(AgentExtensionSettingsFailure::runtimeUnavailable(*failure));
    // The composed bus has gone (the application is ending).
    co_return std::unexpected(AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()));
  }
  if (channel_) co_return AgentExtensionRequestTarget{bus, channel_->id(), workspacePath()};
  // One opening at a time: callers that find one under way share its channel.
  if (opening_) {
    const auto opening = opening_;
    co_return co_await opening->wait();
  }
  const auto opening = std::make_shared<OpeningOutcome>();
  opening_ = opening;
  auto result = co_await openDeliveryChannel(bus);
  opening_.reset();
  opening->resolve(result);
  co_return result;
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>>
AgentExtensionSettingsHandle::openDeliveryChannel(std::shared_ptr<AgentRuntimeBusRequests> bus) {
  auto opened = co_await bus->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime());
  if (!opened) co_return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(opened).error()));
  channel_ = *opened;
  // Replacing the task cancels the previous consumer, which then ends its own (already ended) channel.
  consumerTask_.reset();
  consumerTask_.emplace(mainExecutor_, consumeDeliveries(weak_from_this(), channel_, bus));
  co_return AgentExtensionRequestTarget{bus, channel_->id(), workspacePath()};
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::consumeDeliveries(
    std::weak_ptr<AgentExtensionSettingsHandle> handle, std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
    std::shared_ptr<AgentRuntimeBusRequests> bus) {
  std::optional<AgentRuntimeDeliveryChannelFailure> failure;
  try {
    for (;;) {
      auto batch = co_await channel->receive(kDeliveryBatch);
      if (!batch) {
        failure = std::move(batch).error();
        break;
      }
      if (!*batch) break;
      if (auto self = handle.lock()) {
        self->telling_ = Telling::atBatchEnd;
        for (const auto& delivery : **batch) self->handleDelivery(delivery);
        if (std::exchange(self->telling_, Telling::atOnce) == Telling::owedAtBatchEnd) self->notify();
      }
    }
  } catch (const boost::system::system_error&) {
    // Cancelled by a newer channel's consumer: this channel ended plainly.
  }
  if (auto self = handle.lock()) self->channelEnded(channel->id(), failure);
  // A cancelled consumer still has the bus forget its channel.
  co_await boost::asio::this_coro::reset_cancellation_state();
  co_await bus->closeDeliveryChannel(channel->id(), std::nullopt);
}

void AgentExtensionSettingsHandle::channelEnded(const AgentRuntimeDeliveryChannelID& channelID,
                                                const std::optional<AgentRuntimeDeliveryChannelFailure>& failure) {
  // A replaced channel's consumer leaves the newer channel alone.
  if (channel_ && channel_->id() == channelID) channel_.reset();
  if (failure) assignAlways(operationFailure_, std::optional(AgentExtensionSettingsFailure::delivery(*failure)));
}

void AgentExtensionSettingsHandle::handleDelivery(const AgentRuntimeDelivery& delivery) {
  const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&delivery.payload());
  if (!notification) return;
  const VadedJSONValue params = notification->params.value_or(VadedJSONValue());
  if (notification->method == "skills/changed") {
    scheduleDebouncedRefresh(true);
  } else if (notification->method == "mcpServer/startupStatus/updated") {
    auto update = AgentExtensionSettingsResponseParser::parseStartupStatusUpdate(params);
    if (!update) return;
    if (const auto stored = mcpStartupStatuses_.find(update->first);
        stored != mcpStartupStatuses_.end() && stored->second == update->second) {
      return;
    }
    mcpStartupStatuses_.insert_or_assign(update->first, update->second);
    notify();
    scheduleDebouncedRefresh(false);
  } else if (notification->method == "mcpServer/oauthLogin/completed") {
    auto completion = AgentExtensionSettingsResponseParser::parseOAuthLoginCompletion(params);
    if (!completion) {
      assignAlways(operationFailure_, std::optional(AgentExtensionSettingsFailure::responseInvalid("mcpOAuthCompletion")));
      return;
    }
    if (awaitingOAuthServerNames_.erase(completion->first) > 0) notify();
    auto completions = oauthCompletions_;
    completions.insert_or_assign(completion->first, completion->second);
    assign(oauthCompletions_, std::move(completions));
    if (completion->second.success) {
      scheduleDebouncedRefresh(false);
    } else {
      assignAlways(operationFailure_, std::optional(AgentExtensionSettingsFailure::oauthLoginFailed()));
    }
  }
}

// ---- Refresh ----

void AgentExtensionSettingsHandle::scheduleDebouncedRefresh(bool forceReload) {
  debounced_.forcesReload = debounced_.forcesReload || forceReload;
  debounced_.task.reset();  // cancels the pending one
  debounced_.task.emplace(mainExecutor_, debouncedRefresh(weak_from_this(), clock_));
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::debouncedRefresh(std::weak_ptr<AgentExtensionSettingsHandle> handle,
                                                                            foundation::Clock* clock) {
  try {
    co_await clock->sleepFor(kDebounce);
  } catch (const boost::system::system_error&) {
    co_return;  // a newer notification took over
  }
  auto self = handle.lock();
  if (!self) co_return;
  const bool forceReload = std::exchange(self->debounced_.forcesReload, false);
  // The pass runs on its own, so that the next notification's replacement of this task cannot cancel it.
  foundation::spawnTask(self->mainExecutor_, [self, forceReload] { return self->performRefresh(forceReload); },
                        "extension settings debounced refresh");
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::refresh(bool forceReload) {
  assignAlways(operationFailure_, std::optional<AgentExtensionSettingsFailure>());
  co_await performRefresh(forceReload);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::performRefresh(bool forceReload) {
  if (!std::holds_alternative<NoRefreshPass>(refreshPass_)) {
    const auto* owed = std::get_if<RefreshFollowUpOwed>(&refreshPass_);
    refreshPass_ = RefreshFollowUpOwed{(owed && owed->forcesReload) || forceReload};
    co_return;
  }
  refreshPass_ = RefreshPassRunning{};
  ++refreshPassCount_;
  assignAlways(phase_, AgentExtensionSettingsPhase{AgentExtensionSettingsPhase::Case::loading, std::nullopt});
  try {
    auto target = co_await ensureDeliverySubscription();
    if (!target) {
      report("performRefresh(forceReload:)", target.error());
      assignAlways(phase_, AgentExtensionSettingsPhase{AgentExtensionSettingsPhase::Case::failed, target.error()});
      finishRefresh();
      co_return;
    }
    using namespace boost::asio::experimental::awaitable_operators;
    co_await (loadSkillsSection(*target, forceReload) && loadMcpSection(*target));
  } catch (...) {
    abandonRefresh();
    throw;
  }
  assignAlways(phase_, AgentExtensionSettingsPhase{AgentExtensionSettingsPhase::Case::ready, std::nullopt});
  finishRefresh();
}

void AgentExtensionSettingsHandle::abandonRefresh() {
  // A pass whose caller went (cancelled) leaves the handle able to load again, as before the pass.
  if (phase_.kind == AgentExtensionSettingsPhase::Case::loading) {
    assignAlways(phase_, AgentExtensionSettingsPhase{AgentExtensionSettingsPhase::Case::idle, std::nullopt});
  }
  finishRefresh();
}

void AgentExtensionSettingsHandle::finishRefresh() {
  const auto pass = std::exchange(refreshPass_, NoRefreshPass{});
  const auto* followUp = std::get_if<RefreshFollowUpOwed>(&pass);
  if (!followUp) return;
  const bool forceReload = followUp->forcesReload;
  foundation::spawnTask(mainExecutor_,
                        [handle = weak_from_this(), forceReload]() -> boost::asio::awaitable<void> {
                          if (auto self = handle.lock()) co_await self->performRefresh(forceReload);
                        },
                        "extension settings follow-up refresh");
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::loadSkillsSection(AgentExtensionRequestTarget target,
                                                                             bool forceReload) {
  if (skillsLoading_) co_return;
  assign(skillsLoading_, true);
  SectionRead read = [this, target, forceReload] { return fetchSkills(target, forceReload); };
  auto failure = co_await readSection(std::move(read));
  assignAlways(skillsFailure_, std::move(failure));
  assign(skillsLoading_, false);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::loadMcpSection(AgentExtensionRequestTarget target) {
  if (mcpListLoading_) co_return;
  assign(mcpListLoading_, true);
  SectionRead read = [this, target] { return fetchMcpServers(target); };
  auto failure = co_await readSection(std::move(read));
  assignAlways(mcpListFailure_, std::move(failure));
  assign(mcpListLoading_, false);
}

boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> AgentExtensionSettingsHandle::readSection(
    SectionRead read) {
  auto result = co_await read();
  if (!result && retriedOnce(result.error())) {
    const auto state = co_await boost::asio::this_coro::cancellation_state;
    if (state.cancelled() == boost::asio::cancellation_type::none) result = co_await read();
  }
  if (result) co_return std::nullopt;
  report("readSection(_:)", result.error());
  co_return result.error();
}

boost::asio::awaitable<AgentExtensionSettingsResult<std::vector<AgentExtensionSkill>>>
AgentExtensionSettingsHandle::readSkills(const AgentExtensionRequestTarget& target, bool forceReload,
                                         foundation::Clock::Duration timeout) {
  if (!skillsWorkspaceURL_) co_return std::unexpected(AgentExtensionSettingsFailure::workspaceUnavailable());
  VadedJSONValue params(VadedJSONObject{{"forceReload", forceReload}});
  auto answer = co_await sendRuntimeRequest(target, AgentRuntimeMethod::skillsList, std::move(params),
                                            clock_->continuousNow() + timeout);
  if (!answer) co_return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(answer).error()));
  co_return AgentExtensionSettingsResponseParser::parseSkillsListResponse(
      AgentExtensionSettingsResponseParser::removeHiddenSkills(*answer), collationLocale_);
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::fetchSkills(
    AgentExtensionRequestTarget target, bool forceReload) {
  auto skills = co_await readSkills(target, forceReload, kRefreshSkillsTimeout);
  if (!skills) co_return std::unexpected(std::move(skills).error());
  assign(skills_, std::move(*skills));
  co_return AgentExtensionSettingsResult<void>{};
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::fetchMcpServers(
    AgentExtensionRequestTarget target) {
  auto servers = co_await readMcpList_(target.bus, target.channelID);
  if (!servers) co_return std::unexpected(settingsFailureOf(std::move(servers).error()));
  assign(mcpServers_, std::move(*servers));
  co_return AgentExtensionSettingsResult<void>{};
}

}  // namespace wayfern
