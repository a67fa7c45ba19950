#pragma once
// Turns the runtime's thread records (a listing page, one record, one status) into history rows.
// Pure functions of their input; every malformed input names the first check it failed.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_entry.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"
#include "app/agent_runtime/history_projection/conversation_history_thread_status.hpp"

namespace wayfern {

class ConversationHistoryProjection {
 public:
  struct Page {
    std::vector<ConversationHistoryProjectionEntry> entries;  // records that projected, in page order
    std::optional<std::string> nextCursor;                     // an empty text is passed on as is
    friend bool operator==(const Page&, const Page&) = default;
  };

  // The result of a thread listing: {"data": [record...], "nextCursor": text|null}. A record that
  // fails to project is left out; only the page's own shape fails the page.
  static std::expected<Page, ConversationHistoryProjectionFailure> projectPage(const VadedJSONValue& result);

  // One thread record at position `index` of its page.
  static std::expected<ConversationHistoryProjectionEntry, ConversationHistoryProjectionFailure> projectEntry(
      const VadedJSONValue& record, std::int64_t index);

  // A status object {"type": ..., "activeFlags": [...]}; nullptr stands for an absent value.
  static std::expected<ConversationHistoryThreadStatus, ConversationHistoryProjectionFailure> projectStatus(
      const VadedJSONValue* value, std::int64_t index);
};

}  // namespace wayfern
