#include "browser_provider/page_state/browser_program_invocation_context.hpp"

#include <limits>
#include <utility>

#include "browser_provider/page_state/page_state_identifiers.hpp"

namespace browser_provider {

BrowserProgramInvocationContext::BrowserProgramInvocationContext(std::string invocationID,
                                                                 BrowserProgramToolCallContext toolCallContext)
    : invocationID_(std::move(invocationID)), toolCallContext_(std::move(toolCallContext)) {}

void BrowserProgramInvocationContext::invalidatePageState(const BrowserPageTarget& target) {
  revisions_.erase(target);
  visibleTextRevisions_.erase(target);
  std::erase_if(snapshots_, [&](const auto& entry) { return entry.second.target == target; });
  std::erase_if(visibleTextSnapshots_, [&](const auto& entry) { return entry.second.target == target; });
}

BrowserProgramInvocationContext::Result<std::string> BrowserProgramInvocationContext::registerScreenshot(
    std::vector<std::uint8_t> data, std::int64_t width, std::int64_t height) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  const std::uint64_t added = data.size();
  const std::int64_t total = added > static_cast<std::uint64_t>(largest - screenshotBytes_)
                                 ? largest
                                 : screenshotBytes_ + static_cast<std::int64_t>(added);
  if (total > kInvocationScreenshotBytesMaximum) {
    return std::unexpected(BrowserProgramFailure::screenshotLimitExceeded(
        static_cast<std::uint64_t>(total), static_cast<std::uint64_t>(kInvocationScreenshotBytesMaximum)));
  }
  std::string reference = newPageStateIdentifier(kImageReferencePrefix);
  screenshots_.insert_or_assign(reference,
                                BrowserProgramImageContent{reference, "image/png", std::move(data), width, height});
  screenshotBytes_ = total;
  return reference;
}

foundation::Json BrowserProgramInvocationContext::replaceImageReferences(
    const foundation::Json& value, std::vector<BrowserProgramImageContent>& images,
    std::unordered_map<std::string, std::int64_t>& indexes) const {
  if (const foundation::JsonObject* object = value.ifObject()) {
    // The object's members are held in ascending key order, so images are numbered in that order.
    foundation::JsonObject replaced;
    for (const auto& [key, member] : *object) {
      replaced.emplace_hint(replaced.end(), key, replaceImageReferences(member, images, indexes));
    }
    return replaced;
  }
  if (const foundation::JsonArray* array = value.ifArray()) {
    foundation::JsonArray replaced;
    replaced.reserve(array->size());
    for (const foundation::Json& element : *array) replaced.push_back(replaceImageReferences(element, images, indexes));
    return replaced;
  }
  const std::string* text = value.ifString();
  if (text == nullptr) return value;
  const auto screenshot = screenshots_.find(*text);
  if (screenshot == screenshots_.end()) return value;
  auto [index, firstMention] = indexes.try_emplace(*text, static_cast<std::int64_t>(images.size()));
  if (firstMention) images.push_back(screenshot->second);
  return BrowserProgramImageContent::placeholder(screenshot->second, index->second);
}

}  // namespace browser_provider
