#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"

#include <vector>

namespace wayfern {
namespace {

using EvidenceCase = AgentRuntimeConversationListChangeEvidence::Case;
using ChangeCase = ConversationHistoryListChange::Case;

}  // namespace

boost::asio::awaitable<std::shared_ptr<ConversationHistoryListChanges::ChangeStream>>
ConversationHistoryListChanges::changes() {
  return onStrand([this, self = shared_from_this()]() -> boost::asio::awaitable<std::shared_ptr<ChangeStream>> {
    // Forget observers that have gone; with none left, the old observation (ended, or still waiting for
    // evidence) is cancelled and a fresh one starts. One kept for the gone threads goes on unless ended.
    std::erase_if(observers_, [](const auto& observer) { return observer.second.expired(); });
    if ((observers_.empty() && !goneThreads_) || (observationTask_ && observationTask_->finished())) {
      observationTask_.reset();
    }
    // Registered before the observation starts: the task may run at once on this strand, and the
    // generation it reports first must reach this observer.
    auto stream = std::make_shared<ChangeStream>(foundation::StreamBuffering::newest(kObserverBuffer));
    observers_.emplace(foundation::Uuid::random(), stream);
    startObserving();
    co_return stream;
  });
}

boost::asio::awaitable<void> ConversationHistoryListChanges::followForGoneThreads() {
  return onStrand([this, self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (!goneThreads_) co_return;
    if (observationTask_ && observationTask_->finished()) observationTask_.reset();
    startObserving();
  });
}

void ConversationHistoryListChanges::startObserving() {
  requireOwnStrand();
  if (observationTask_ || !source_) return;
  observationTask_.emplace(strand(), observe(weak_from_this(), source_));
}

boost::asio::awaitable<void> ConversationHistoryListChanges::observe(
    std::weak_ptr<ConversationHistoryListChanges> service, std::shared_ptr<ConversationListEvidenceSource> source) {
  auto evidence = std::make_shared<ConversationListEvidenceSource::EvidenceStream>(
      foundation::StreamBuffering::newest(kEvidenceBuffer));
  co_await source->conversationListChanges(evidence);
  // One item at a time, on the service's strand: the next is taken only once the previous one has been
  // handled (the workspace resolution included).
  while (auto item = co_await evidence->next()) {
    auto strong = service.lock();
    if (!strong || !strong->handle(*item)) break;
  }
  evidence->finish();
}

bool ConversationHistoryListChanges::handle(const AgentRuntimeConversationListChangeEvidence& evidence) {
  requireOwnStrand();
  if (auto change = changeFor(evidence)) {
    recordPresence(*change);
    broadcast(*change);
  }
  return !observers_.empty() || goneThreads_;
}

void ConversationHistoryListChanges::recordPresence(const ConversationHistoryListChange& change) {
  if (!goneThreads_ || !change.threadChange()) return;
  const ThreadID& thread = change.threadChange()->threadID;
  switch (change.kind()) {
    case ChangeCase::deleted:
      goneThreads_->recordDeleted(thread);
      break;
    case ChangeCase::archived:
      goneThreads_->recordArchived(thread);
      break;
    case ChangeCase::unarchived:
      goneThreads_->recordUnarchived(thread);
      break;
    default:
      break;
  }
}

std::optional<ConversationHistoryListChange> ConversationHistoryListChanges::changeFor(
    const AgentRuntimeConversationListChangeEvidence& evidence) {
  const auto knownApplication = [this](const ThreadID& thread) -> std::optional<ConversationHistoryApplicationIdentifier> {
    const auto found = applicationIdentifiersByThread_.find(thread);
    if (found == applicationIdentifiersByThread_.end()) return std::nullopt;
    return found->second;
  };
  const auto& payload = evidence.payload();
  switch (evidence.kind()) {
    case EvidenceCase::generationAvailable:
    case EvidenceCase::deliveryLag:
      return ConversationHistoryListChange::synchronizationRequired();
    case EvidenceCase::generationUnavailable:
      return std::nullopt;
    case EvidenceCase::started: {
      const auto& projection = std::get<ConversationHistoryStartedThreadProjection>(payload);
      if (!projection.isVisibleInTopLevelHistory) return std::nullopt;
      auto summary = projection.entry.summary;
      // A failing resolution never suppresses the row: the failure travels in it.
      auto application = workspaceResolver_.applicationIdentifier(projection.entry.workspacePath);
      if (!application) {
        summary.targetApplicationResolution =
            ConversationHistoryTargetApplicationResolution::unavailable(std::move(application).error());
      } else if (*application) {
        applicationIdentifiersByThread_.insert_or_assign(summary.id, **application);
        summary.targetApplicationResolution = ConversationHistoryTargetApplicationResolution::identified(**application);
      } else {
        summary.targetApplicationResolution = ConversationHistoryTargetApplicationResolution::unidentified();
      }
      return ConversationHistoryListChange::started(std::move(summary));
    }
    case EvidenceCase::statusChanged: {
      const auto& changed = std::get<AgentRuntimeConversationListChangeEvidence::StatusChanged>(payload);
      return ConversationHistoryListChange::thread(
          ChangeCase::statusChanged, {changed.threadID, knownApplication(changed.threadID), changed.status, {}});
    }
    case EvidenceCase::nameUpdated: {
      const auto& updated = std::get<AgentRuntimeConversationListChangeEvidence::NameUpdated>(payload);
      return ConversationHistoryListChange::thread(
          ChangeCase::nameUpdated, {updated.threadID, knownApplication(updated.threadID), {}, updated.name});
    }
    case EvidenceCase::archived:
    case EvidenceCase::unarchived:
    case EvidenceCase::deleted: {
      const auto& thread = std::get<ThreadID>(payload);
      const auto kind = evidence.kind() == EvidenceCase::archived     ? ChangeCase::archived
                        : evidence.kind() == EvidenceCase::unarchived ? ChangeCase::unarchived
                                                                      : ChangeCase::deleted;
      auto change = ConversationHistoryListChange::thread(kind, {thread, knownApplication(thread), {}, {}});
      if (kind == ChangeCase::deleted) applicationIdentifiersByThread_.erase(thread);
      return change;
    }
  }
  return std::nullopt;
}

void ConversationHistoryListChanges::broadcast(const ConversationHistoryListChange& change) {
  requireOwnStrand();
  std::vector<foundation::Uuid> gone;
  for (const auto& [id, observer] : observers_) {
    const auto stream = observer.lock();
    if (!stream) {
      gone.push_back(id);
      continue;
    }
    if (stream->yield(change) == foundation::YieldResult::droppedOldest) {
      stream->yield(ConversationHistoryListChange::synchronizationRequired());
    }
  }
  for (const auto& id : gone) observers_.erase(id);
  // The last observer has gone: stop following the evidence until a new one arrives.
  // The task is the caller of this broadcast: it is cancelled here and forgotten by the next `changes`.
  if (!gone.empty() && observers_.empty() && observationTask_ && !goneThreads_) observationTask_->cancel();
}

}  // namespace wayfern
