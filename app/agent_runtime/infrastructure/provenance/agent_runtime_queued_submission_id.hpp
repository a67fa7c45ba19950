#pragma once
// The "id" of a submission queued behind a running turn by "thread/queue/add".
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/values/typed_id.hpp"

namespace wayfern {

// 1 to 256 UTF-8 bytes.
class AgentRuntimeQueuedSubmissionID : public foundation::CheckedID<AgentRuntimeQueuedSubmissionID, std::string> {
 public:
  static constexpr std::size_t kByteLimit = 256;
  // Nothing when the text is empty or longer than the limit.
  static std::optional<AgentRuntimeQueuedSubmissionID> make(std::string_view value);

 private:
  using CheckedID::CheckedID;
};

}  // namespace wayfern
