#pragma once
// ScreenCapturePromptForwarding: computer use's capture prompts raised on the conversation pages. A turn
// whose capture was refused raises a prompt with the application's one coordinator, which lists it on the
// page of the turn's thread; the page's answer comes back to the waiting turn. The turn's end withdraws
// its prompt, the runtime's stop every prompt, and both answer `cancelled`.
//
// The coordinator lives on the main context; the turns may wait on any executor.
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/computer_use/native_service/screen_capture_permission_prompting.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class ScreenCapturePromptForwarding final : public ScreenCapturePermissionPrompting,
                                            public std::enable_shared_from_this<ScreenCapturePromptForwarding> {
 public:
  ScreenCapturePromptForwarding(boost::asio::any_io_executor mainExecutor,
                                std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator);

  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(
      ScreenCapturePermissionPromptScope scope) override;
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope scope) override;
  boost::asio::awaitable<void> cancelAllPrompts() override;

 private:
  using Outcome = foundation::OneShot<ScreenCapturePermissionPromptOutcome>;
  struct Raised {
    ScreenCapturePermissionPromptScope scope;
    foundation::Uuid promptID;
    std::shared_ptr<Outcome> outcome;
  };

  // Main context only. The prompts still waiting for `scope` (none: every one) are withdrawn from the
  // coordinator and answered `cancelled`.
  void cancelWhere(const std::optional<ScreenCapturePermissionPromptScope>& scope);
  static boost::asio::awaitable<foundation::Uuid> raiseOnMain(std::shared_ptr<ScreenCapturePromptForwarding> self,
                                                              ScreenCapturePermissionPromptScope scope,
                                                              std::shared_ptr<Outcome> outcome);
  static boost::asio::awaitable<void> cancelOnMain(std::shared_ptr<ScreenCapturePromptForwarding> self,
                                                   std::optional<ScreenCapturePermissionPromptScope> scope);
  static boost::asio::awaitable<void> withdrawOnMain(std::shared_ptr<ScreenCapturePromptForwarding> self,
                                                     foundation::Uuid promptID);

  boost::asio::any_io_executor mainExecutor_;
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_;
  std::vector<Raised> raised_;  // main context only
};

}  // namespace wayfern
