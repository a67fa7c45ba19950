#pragma once
// The "id" of a submission queued behind a running turn by "thread/queue/add".
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// 1 to 256 UTF-8 bytes.
class AgentRuntimeQueuedSubmissionID {
 public:
  static constexpr std::size_t kByteLimit = 256;
  // Nothing when the text is empty or longer than the limit.
  static std::optional<AgentRuntimeQueuedSubmissionID> make(std::string_view value);

  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const AgentRuntimeQueuedSubmissionID&, const AgentRuntimeQueuedSubmissionID&) = default;

 private:
  explicit AgentRuntimeQueuedSubmissionID(std::string value) : rawValue_(std::move(value)) {}
  std::string rawValue_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeQueuedSubmissionID> {
  std::size_t operator()(const wayfern::AgentRuntimeQueuedSubmissionID& id) const noexcept {
    return std::hash<std::string>{}(id.rawValue());
  }
};
