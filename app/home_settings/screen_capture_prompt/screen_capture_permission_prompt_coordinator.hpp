#pragma once
// ScreenCapturePermissionPromptCoordinator: the screen-capture permission prompts the turns of the agent
// are waiting on, until a conversation page answers them. A turn raises a prompt and is told the answer
// once; each conversation page observes the prompts pending for its own thread. Main context only.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_resolution_failure.hpp"
#include "app/home_settings/settings_handle/observer_stream.hpp"
#include "app/shared_values/thread_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct ScreenCapturePermissionPrompt {
  foundation::Uuid id;
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const ScreenCapturePermissionPrompt&, const ScreenCapturePermissionPrompt&) = default;
};

// What the waiting turn is told: the person declined, or allowed and the system was asked for the
// permission, or allowed but nothing here can ask the system.
FOUNDATION_NAMED_ENUM(ScreenCapturePermissionPromptAnswer, declined, authorizationRequested,
                      authorizationRequestUnavailable);

using ScreenCapturePermissionPromptStream = ObserverStream<std::vector<ScreenCapturePermissionPrompt>>;

class ScreenCapturePermissionPromptCoordinator
    : public std::enable_shared_from_this<ScreenCapturePermissionPromptCoordinator> {
 public:
  // `requestAuthorization` asks the system for the permission; none: the system cannot be asked.
  explicit ScreenCapturePermissionPromptCoordinator(std::function<void()> requestAuthorization = nullptr)
      : requestAuthorization_(std::move(requestAuthorization)) {}

  // A pending prompt for the turn; `answered` is called once, when a page answers it.
  ScreenCapturePermissionPrompt raise(ThreadID threadID, AgentTurnID turnID,
                                      std::function<void(ScreenCapturePermissionPromptAnswer)> answered);
  // The turn stopped waiting; nothing is answered. Unknown identifiers are ignored.
  void withdraw(const foundation::Uuid& promptID);
  // The prompts pending for the thread, in the order they were raised: at once, then after every change.
  std::unique_ptr<ScreenCapturePermissionPromptStream> addObserver(ThreadID threadID);
  // Answers the prompt of that identifier, whatever its thread, and tells the observers.
  std::expected<void, ScreenCapturePermissionPromptResolutionFailure> resolvePrompt(const foundation::Uuid& promptID,
                                                                                    bool decline);

 private:
  struct Pending {
    ScreenCapturePermissionPrompt prompt;
    std::function<void(ScreenCapturePermissionPromptAnswer)> answered;
  };
  struct Observer {
    ThreadID threadID;
    std::shared_ptr<ScreenCapturePermissionPromptStream::Sink> sink;
  };

  std::vector<ScreenCapturePermissionPrompt> pendingFor(const ThreadID& threadID) const;
  void publish(const ThreadID& threadID) const;

  std::function<void()> requestAuthorization_;
  std::vector<Pending> pending_;
  std::map<foundation::Uuid, Observer> observers_;
};

}  // namespace wayfern
