#pragma once
// Decides which conversation a companion panel shows and keeps the target window's binding to that
// conversation's thread in step: a thread picked in the header's history is resumed in a new page and
// then bound (store first, registry second); a new task stages a fresh page beneath the shown one and
// swaps them once both are ready, within 3 s, then focuses its composer. One switch runs at a time, in
// one stored task; starting another makes the older one stale (a new generation), and every late
// result is dropped. A failure becomes the failed state with exactly one stored retry. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/companion/hosts/companion_conversation_item_making.hpp"
#include "app/companion/hosts/companion_conversation_switch_state.hpp"
#include "app/companion/hosts/companion_conversation_switching.hpp"
#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/companion/registry/companion_conversation_binding_switch.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The window the companion is attached to.
struct CompanionConversationSwitchTarget {
  ThreadWindowInstanceEvidence windowInstance;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;
};

// A new task's plan: the transition's two pages and which of them has reported.
struct CompanionConversationNewTaskTransition {
  foundation::Uuid generation;
  std::shared_ptr<CompanionConversationItem> incumbent;
  std::shared_ptr<CompanionConversationItem> replacement;
  bool incumbentPrepared = false;
  bool replacementReady = false;
};

class CompanionConversationSwitchController final
    : public CompanionConversationSwitching,
      public std::enable_shared_from_this<CompanionConversationSwitchController> {
 public:
  static constexpr std::chrono::seconds kPageTransitionDeadline{3};
  using FocusRequestMaker = std::function<std::shared_ptr<MacOSConversationComposerFocusRequest>(std::int32_t)>;
  using Settlement = CompanionConversationItem::FirstMessageSettlement;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock* clock = nullptr;
    CompanionActivationID activationID;
    CompanionConversationSwitchTarget target;
    std::weak_ptr<CompanionConversationWebHost> host;  // the host owns the controller
    CompanionActivationRegistry* activationRegistry = nullptr;
    CompanionConversationBindingSwitch bindingSwitch;
    std::shared_ptr<CompanionConversationItemMaking> items;
    // A composer focus request for the target's process.
    FocusRequestMaker makeComposerFocusRequest;
    // The companion arrived at a thread.
    std::function<void(const ThreadID&)> onSwitchCompleted;
  };

  static std::shared_ptr<CompanionConversationSwitchController> make(Dependencies dependencies);
  ~CompanionConversationSwitchController() override;

  const CompanionConversationSwitchState& state() const { return state_; }
  void addStateObserver(std::function<void()> observer) { stateObservers_.push_back(std::move(observer)); }
  const std::optional<CompanionConversationRetryOperation>& retryOperation() const { return retryOperation_; }
  bool hasPendingRegistryAssociation() const { return pendingRegistryAssociation_.has_value(); }
  bool hasComposerFocusRequest() const { return focus_.request != nullptr; }

  CompanionConversationNewTaskRequestOutcome requestNewTask() override;
  void switchToThread(const ThreadID& threadID);
  void retry();
  void detach() override;

 private:
  struct ComposerFocus {
    std::shared_ptr<MacOSConversationComposerFocusRequest> request;
    std::optional<foundation::OwnedTask<void>> task;
    std::optional<foundation::OwnedTask<void>> deadlineTask;
    std::weak_ptr<CompanionConversationItem> waitingItem;
  };
  struct RegistryRepair {
    std::shared_ptr<foundation::SharedOutcome<Settlement>> outcome;
    std::optional<foundation::OwnedTask<void>> task;
  };
  using Weak = std::weak_ptr<CompanionConversationSwitchController>;
  using Item = std::shared_ptr<CompanionConversationItem>;
  using TransitionFailure = CompanionNewTaskTransitionFailure;

  explicit CompanionConversationSwitchController(Dependencies dependencies);
  std::shared_ptr<CompanionConversationWebHost> host() const { return dependencies_.host.lock(); }
  Item currentItem() const;
  void setState(CompanionConversationSwitchState state);
  void recordFailure(const ThreadID& threadID, CompanionConversationSwitchFailure failure,
                     CompanionConversationRetryOperation retry);
  void startSwitchTask(boost::asio::awaitable<void> body);
  bool isCurrentSwitch(foundation::Uuid generation) const { return switchGeneration_ == generation; }

  // Resume and binding persistence.
  void beginResume(const ThreadID& threadID);
  static boost::asio::awaitable<void> runResume(Weak weak, ThreadID threadID, foundation::Uuid generation);
  static boost::asio::awaitable<void> performResume(Weak weak, ThreadID threadID, foundation::Uuid generation);
  boost::asio::awaitable<Settlement> settlePendingRegistryWork();
  // The same without keeping the controller alive meanwhile; none when it went.
  static boost::asio::awaitable<std::optional<Settlement>> settleWeakly(Weak weak);
  static boost::asio::awaitable<void> repairPendingRegistryAssociation(Weak weak,
                                                                       CompanionPendingRegistryAssociation pending);
  CompanionConversationAssociationPlan planFor(const ThreadID& threadID,
                                               std::optional<CompanionThreadBinding> expected) const;
  void beginBindingPersistence(CompanionConversationAssociationPlan plan);
  void retryRegistryAssociation(CompanionPendingRegistryAssociation pending);
  boost::asio::awaitable<CompanionConversationBindingSwitchResult> registryStep(
      CompanionPendingRegistryAssociation pending) const;
  void handleBindingSwitchResult(CompanionConversationBindingSwitchResult result,
                                 const CompanionConversationAssociationPlan& plan);
  static boost::asio::awaitable<void> runBindingPersistence(Weak weak, CompanionConversationAssociationPlan plan);
  static boost::asio::awaitable<void> runRegistryRetry(Weak weak, CompanionPendingRegistryAssociation pending);

  // New-task transition. Generations are taken by value: a handler that calls these may be the one
  // they remove.
  void beginNewTaskTransition();
  static boost::asio::awaitable<void> runNewTaskPreparation(Weak weak, foundation::Uuid generation);
  bool isCurrentTransition(foundation::Uuid generation) const;
  void handleIncumbentPrepared(const ConversationWebItemID& id, foundation::Uuid generation);
  void handleReplacementReadiness(const ConversationDocumentReadinessOutcome& outcome, const ConversationWebItemID& id,
                                  foundation::Uuid generation);
  void handleNewTaskPresentationStart(const ConversationNewTaskPresentationStartResult& result,
                                      foundation::Uuid generation);
  void completeNewTaskTransitionIfReady(foundation::Uuid generation);
  void finishNewTaskTransition(const Item& replacement, foundation::Uuid generation);
  void failNewTaskTransition(foundation::Uuid generation, TransitionFailure failure);
  void clearTransitionHandlers(const CompanionConversationNewTaskTransition& transition);
  void handleNewTaskPresentationRestore(const ConversationNewTaskPresentationRestoreResult& result,
                                        const ThreadID& threadID, const TransitionFailure& failure);
  void startNewTaskDeadline(foundation::Uuid generation);
  static boost::asio::awaitable<void> runNewTaskDeadline(Weak weak, foundation::Clock& clock,
                                                         foundation::Uuid generation);
  static boost::asio::awaitable<void> runRestoreDeadline(Weak weak, foundation::Clock& clock,
                                                         foundation::Uuid generation, ThreadID threadID,
                                                         TransitionFailure failure);
  void startRestoreDeadline(foundation::Uuid generation, const ThreadID& threadID, TransitionFailure failure);
  void retryNewTaskPresentationRestore(const ThreadID& threadID, const TransitionFailure& failure);
  // The thread of an item: its own, else the one its failed first message created.
  static std::optional<ThreadID> threadOf(const CompanionConversationItem& item);

  // Composer focus.
  void cancelComposerFocus();
  void startComposerFocusDeadline();
  void awaitUnboundItemReadiness();
  void handleUnboundItemReadiness(const Item& item, const ConversationDocumentReadinessOutcome& outcome);
  void startComposerFocusTask(const Item& item);
  static boost::asio::awaitable<void> runComposerFocusDeadline(
      Weak weak, foundation::Clock& clock, std::shared_ptr<MacOSConversationComposerFocusRequest> request);
  static boost::asio::awaitable<void> runComposerFocus(Weak weak, std::weak_ptr<CompanionConversationItem> weakItem,
                                                       std::shared_ptr<MacOSConversationComposerFocusRequest> request);

  Dependencies dependencies_;
  CompanionConversationSwitchState state_ = CompanionConversationSwitchState::idle{};
  std::vector<std::function<void()>> stateObservers_;
  ComposerFocus focus_;
  std::optional<foundation::OwnedTask<void>> switchTask_;
  std::optional<foundation::OwnedTask<void>> newTaskDeadlineTask_;
  foundation::Uuid switchGeneration_ = foundation::Uuid::random();
  std::optional<CompanionConversationRetryOperation> retryOperation_;
  std::optional<CompanionPendingRegistryAssociation> pendingRegistryAssociation_;
  RegistryRepair registryRepair_;
  std::optional<CompanionConversationNewTaskTransition> newTaskTransition_;
};

}  // namespace wayfern
