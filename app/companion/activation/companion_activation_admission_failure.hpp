#pragma once
// Why admission refused a request to open a companion: the first rule that failed, with the compared
// values (`expected` is the controller's or the stored side, `actual` the request's).
#include <optional>
#include <variant>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

struct CompanionActivationAdmissionRefusal {
  // The thread bound to the window (none: unbound) against the thread the conversation shows.
  struct ThreadMismatch {
    std::optional<ThreadID> expected;
    std::optional<ThreadID> actual;
    friend bool operator==(const ThreadMismatch&, const ThreadMismatch&) = default;
  };
  // The request's activation against the one the conversation host was created for.
  struct ActivationMismatch {
    CompanionActivationID expected;
    CompanionActivationID actual;
    friend bool operator==(const ActivationMismatch&, const ActivationMismatch&) = default;
  };
  // This run's capture scope against the scope the target's window instance was captured in.
  struct CaptureScopeMismatch {
    WindowInstanceCaptureScopeID expected;
    WindowInstanceCaptureScopeID actual;
    friend bool operator==(const CaptureScopeMismatch&, const CaptureScopeMismatch&) = default;
  };
};

#define COMPANION_ACTIVATION_ADMISSION_FAILURE_CASES                                                        \
  ((bindingStore, ThreadWindowBindingStoreFailure))                                                        \
  ((conversationThreadMismatch, CompanionActivationAdmissionRefusal::ThreadMismatch,                        \
    ((std::optional<ThreadID>, expected))((std::optional<ThreadID>, actual))))                              \
  ((conversationActivationMismatch, CompanionActivationAdmissionRefusal::ActivationMismatch,                \
    ((CompanionActivationID, expected))((CompanionActivationID, actual))))                                  \
  ((targetCaptureScopeMismatch, CompanionActivationAdmissionRefusal::CaptureScopeMismatch,                  \
    ((WindowInstanceCaptureScopeID, expected))((WindowInstanceCaptureScopeID, actual))))                    \
  ((applicationShutdownInProgress))

class CompanionActivationAdmissionFailure {
 public:
  using Refusal = CompanionActivationAdmissionRefusal;
  using Payload = std::variant<std::monostate, ThreadWindowBindingStoreFailure, Refusal::ThreadMismatch,
                               Refusal::ActivationMismatch, Refusal::CaptureScopeMismatch>;
  FOUNDATION_FAILURE_CASES(CompanionActivationAdmissionFailure, COMPANION_ACTIVATION_ADMISSION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
