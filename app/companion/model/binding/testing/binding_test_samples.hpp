#pragma once
// Fixed values for the binding records' tests: known UUID texts and times, so expected JSON can be
// written out in full.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::binding_samples {

template <class T>
foundation::Decoded<T> readAs(std::string_view json) {
  return foundation::decodeJSON<T>(*foundation::readJson(json));
}

template <class T>
std::string written(const T& value) {
  return *foundation::writeJson(toJSON(value));
}

inline foundation::Uuid uuid(std::string_view text) { return *foundation::Uuid::parse(text); }

inline ThreadWindowBindingTime microsecondsSince1970(std::int64_t microseconds) {
  return {std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(microseconds))};
}

// 2026-12-31 00:00:00.123456 UTC, written as 1798675200123.456.
inline const ThreadWindowBindingTime kCapturedAt = microsecondsSince1970(1798675200123456);

inline const ThreadWindowBindingID kBindingA{uuid("A0000000-0000-4000-8000-00000000000A")};
inline const ThreadWindowBindingID kBindingB{uuid("B0000000-0000-4000-8000-00000000000B")};
inline const WindowObservationID kObservation{uuid("0B5E0000-0000-4000-8000-000000000001")};
inline const WindowInstanceCaptureScopeID kScope{uuid("5C0FE000-0000-4000-8000-000000000002")};
inline const ToolCallID kToolCall{uuid("7001CA11-0000-4000-8000-000000000003")};

inline ThreadWindowInstanceEvidence windowInstance(std::uint32_t windowID = 4201,
                                                   ThreadWindowBindingTime capturedAt = kCapturedAt) {
  return {WindowIdentity{windowID, 77}, kObservation, kScope, capturedAt};
}

inline ThreadWindowBindingEvidence toolCreatedBy(ToolCallID call) {
  return ThreadWindowBindingEvidence::toolCreated({call, WindowIdentity{4201, 77}, kObservation, kScope, kCapturedAt});
}

inline ThreadWindowBindingEvidence successorConfirmedBy(std::string_view call) {
  return ThreadWindowBindingEvidence::agentConfirmedSuccessor(
      {AgentDynamicToolCallID{std::string(call)}, WindowIdentity{4100, 77}, windowInstance()});
}

inline ThreadID thread(std::string_view text = "thr_first") { return *ThreadID::initValidatingAppServerValue(text); }

inline ThreadWindowRecoveryDescriptor editorDescriptor() {
  return *ThreadWindowRecoveryDescriptor::make("org.example.Editor", ThreadWindowTitleDigest::ofTitle("Notes"),
                                               "AXWindow", "AXStandardWindow");
}

// The command of a conversation's first message from a companion.
inline CreateThreadWindowBindingCommand firstMessageCommand(ThreadWindowBindingID id = kBindingA,
                                                            ThreadWindowBindingTime committedAt = kCapturedAt) {
  return CreateThreadWindowBindingCommand{
      .id = id,
      .threadID = thread(),
      .relation = ThreadWindowBindingRelation::origin(),
      .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
      .recoveryDescriptor = editorDescriptor(),
      .evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                   ThreadWindowBindingEvidence::currentWindowInstance(windowInstance())},
      .committedAt = committedAt,
  };
}

}  // namespace wayfern::binding_samples
