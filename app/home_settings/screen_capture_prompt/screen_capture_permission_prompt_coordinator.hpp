#pragma once
// ScreenCapturePermissionPromptCoordinator: the application's one keeper of screen-capture prompts. A turn
// whose capture was refused waits on the prompt of its scope (waits for the same scope share it); the
// conversation page of the turn's thread observes its thread's prompts and answers one by its id. At most
// 64 prompts are pending; a new scope beyond that is answered `presentationUnavailable` at once.
//
// The state lives on the main context. The prompting operations may be awaited from any executor and do
// their work there; the others are called on the main context.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_resolution_failure.hpp"
#include "app/computer_use/screen_capture_prompting/screen_capture_permission_prompting.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

class ScreenCapturePermissionPromptCoordinator final
    : public ScreenCapturePermissionPrompting,
      public std::enable_shared_from_this<ScreenCapturePermissionPromptCoordinator> {
 public:
  static constexpr std::size_t kPendingLimit = 64;

  explicit ScreenCapturePermissionPromptCoordinator(boost::asio::any_io_executor mainExecutor)
      : mainExecutor_(std::move(mainExecutor)) {}

  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(
      ScreenCapturePermissionPromptScope scope) override;
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope scope) override;
  boost::asio::awaitable<void> cancelAllPrompts() override;

  // Main context. `declined` false: the user allowed it, and the authorization requester, when there is
  // one, is started after the waits were answered (they do not wait for the system's answer).
  std::expected<void, ScreenCapturePermissionPromptResolutionFailure> resolvePrompt(const foundation::Uuid& promptID,
                                                                                    bool declined);
  // Main context. The thread's pending prompts, oldest first: at once, then after every change. The
  // observer stays registered until its stream is dropped.
  std::unique_ptr<ScreenCapturePermissionPromptStream> addObserver(const foundation::Uuid& observerID, ThreadID threadID);
  // Main context. Set once: a second requester stops the process.
  void setAuthorizationRequester(std::function<void()> requester);
  // Main context. The thread's pending prompts, oldest first.
  std::vector<ScreenCapturePermissionPrompt> promptsForThread(const ThreadID& threadID) const;

 private:
  using Outcome = ScreenCapturePermissionPromptOutcome;
  using Scope = ScreenCapturePermissionPromptScope;
  using OutcomeSink = foundation::BoundedStream<ScreenCapturePermissionPromptOutcome>;
  struct PendingPrompt {
    ScreenCapturePermissionPrompt prompt;
    std::int64_t ordinal = 0;
    std::map<foundation::Uuid, std::shared_ptr<OutcomeSink>> waiters;
  };
  struct Observer {
    ThreadID threadID;
    std::shared_ptr<ScreenCapturePermissionPromptStream::Sink> continuation;
  };

  // Main context. The waiter's sink, joined to the scope's prompt or to a new one; none when the prompt
  // cannot be shown.
  std::shared_ptr<OutcomeSink> registerWaiter(const foundation::Uuid& waiterID, const Scope& scope);
  void removeWaiter(const foundation::Uuid& waiterID, const Scope& scope);
  void withdrawOnMain(const Scope& scope);
  void cancelAllOnMain();
  void notifyObservers() const;
  static void deliverOutcome(const PendingPrompt& prompt, Outcome outcome);
  // Runs `step` on the main context, from any executor, and gives its result.
  template <typename Step>
  boost::asio::awaitable<std::invoke_result_t<Step&>> onMain(Step step);

  boost::asio::any_io_executor mainExecutor_;
  std::function<void()> authorizationRequester_;
  std::unordered_map<Scope, PendingPrompt> pendingByScope_;
  std::unordered_map<foundation::Uuid, Scope> scopeByPromptID_;
  std::map<foundation::Uuid, Observer> observers_;
  std::int64_t nextOrdinal_ = 0;
};

}  // namespace wayfern
