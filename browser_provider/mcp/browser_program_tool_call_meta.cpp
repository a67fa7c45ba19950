#include "browser_provider/mcp/browser_program_tool_call_meta.hpp"

#include <array>
#include <string_view>

namespace browser_provider {

namespace {

constexpr std::array<std::string_view, 4> kMetaKeys = {"callId", "progressToken", "threadId", "x-vaded-turn-metadata"};

// A token of either integer case from 0 to 2^63 - 1.
std::optional<std::uint64_t> progressTokenOf(const foundation::Json& value) {
  if (const std::int64_t* signedValue = value.ifInteger(); signedValue != nullptr && *signedValue >= 0) {
    return static_cast<std::uint64_t>(*signedValue);
  }
  if (const std::uint64_t* unsignedValue = value.ifUnsignedInteger();
      unsignedValue != nullptr && *unsignedValue <= kMaximumProgressToken) {
    return *unsignedValue;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BrowserProgramToolCallContext> toolCallContextFromMeta(const foundation::Json* meta) {
  const foundation::JsonObject* members = meta != nullptr ? meta->ifObject() : nullptr;
  if (members == nullptr || members->size() != kMetaKeys.size()) return std::nullopt;
  for (const std::string_view key : kMetaKeys) {
    if (!members->contains(key)) return std::nullopt;
  }
  const std::string* callID = meta->findString("callId");
  const std::string* threadID = meta->findString("threadId");
  const std::optional<std::uint64_t> progressToken = progressTokenOf(*meta->find("progressToken"));
  const foundation::Json& turnMetadata = *meta->find("x-vaded-turn-metadata");
  const std::string* sessionID = turnMetadata.findString("session_id");
  const std::string* metadataThreadID = turnMetadata.findString("thread_id");
  const std::string* turnID = turnMetadata.findString("turn_id");
  if (callID == nullptr || threadID == nullptr || !progressToken || sessionID == nullptr ||
      metadataThreadID == nullptr || turnID == nullptr) {
    return std::nullopt;
  }
  auto context = BrowserProgramToolCallContext::make(
      {*threadID, *turnID, *callID, *progressToken, *metadataThreadID, *sessionID});
  if (!context) return std::nullopt;
  return std::move(*context);
}

}  // namespace browser_provider
