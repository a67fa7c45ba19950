#pragma once
// The identity of one submitted user message: the thread it went to and the client user message id
// the conversation page gave it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/provenance/provenance_hashing.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

// The "clientUserMessageId" of a request: 1 to 128 UTF-8 bytes.
class AgentSubmissionClientUserMessageID : public foundation::CheckedID<AgentSubmissionClientUserMessageID, std::string> {
 public:
  static constexpr std::size_t kByteLimit = 128;
  // Nothing when the text is empty or longer than the limit.
  static std::optional<AgentSubmissionClientUserMessageID> make(std::string_view value);

 private:
  using CheckedID::CheckedID;
};

struct AgentSubmissionProvenanceKey {
  ThreadID threadID;
  AgentSubmissionClientUserMessageID clientUserMessageID;
  friend bool operator==(const AgentSubmissionProvenanceKey&, const AgentSubmissionProvenanceKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentSubmissionProvenanceKey> {
  std::size_t operator()(const wayfern::AgentSubmissionProvenanceKey& key) const noexcept {
    return wayfern::provenance_hashing::combinedHash(key.threadID, key.clientUserMessageID);
  }
};
