#include "relay/recovery/recovery_summary_input.hpp"

#include <algorithm>
#include <vector>

#include "foundation/text/white_space.hpp"
#include "relay/body/json_object.hpp"
#include "relay/recovery/recovery_image_archive.hpp"

namespace relay {
namespace {

constexpr std::size_t kFileReferenceLimit = 1024;
constexpr std::size_t kKeptToolImages = 3;

std::string rawArrayText(const std::vector<std::string>& elements) {
  std::string text = "[";
  for (const auto& element : elements) {
    if (text.size() > 1) text += ',';
    text += element;
  }
  return text + "]";
}

std::vector<std::string> ownedElements(const std::vector<std::string_view>& elements) {
  return {elements.begin(), elements.end()};
}

}  // namespace

std::expected<std::string, std::string> RecoverySummaryInput::project(RecoveryImagePolicy policy) {
  auto request = JsonObject::parse(body_);
  if (!request) return std::unexpected(request.error());
  const auto rawInput = request->raw("input");
  const auto inputView = rawInput ? rawArrayElements(*rawInput) : std::nullopt;
  if (!inputView) return std::unexpected(std::string("invalid recovery input array"));
  auto input = ownedElements(*inputView);

  std::vector<RecoveryImageReference> references;
  std::size_t keptToolImages = 0;
  bool replacedAny = false;
  for (std::size_t itemIndex = input.size(); itemIndex-- > 0;) {
    auto item = JsonObject::parse(input[itemIndex]);
    if (!item) return std::unexpected(item.error());
    const std::string type = item->stringField("type");
    std::string member;
    if (type == "message" && item->stringField("role") == "user") {
      member = "content";
    } else if (type == "function_call_output" || type == "custom_tool_call_output") {
      member = "output";
    } else {
      continue;
    }
    const auto rawParts = item->raw(member);
    if (!rawParts || !foundation::text::trimmedWhiteSpace(*rawParts).starts_with("[")) continue;
    const auto partsView = rawArrayElements(*rawParts);
    if (!partsView) return std::unexpected(std::string("invalid recovery part array"));
    auto parts = ownedElements(*partsView);
    const std::string source = member == "content" ? "content" : "output";
    bool replacedHere = false;
    for (std::size_t partIndex = parts.size(); partIndex-- > 0;) {
      auto part = JsonObject::parse(parts[partIndex]);
      if (!part) return std::unexpected(part.error());
      if (part->stringField("type") != "input_image") continue;
      const std::string fileID = part->stringField("file_id");
      if (!fileID.empty() && (fileID.size() > kFileReferenceLimit || part->raw("image_url").has_value() ||
                              fileID.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)) {
        return std::unexpected(std::string("invalid recovery file reference"));
      }
      const auto key = std::make_pair(itemIndex, partIndex);
      if (fileID.empty() && !archived_.contains(key)) {
        auto path = archiveRecoveryImage(directory_, thread_, part->stringField("image_url"));
        if (!path) return std::unexpected(path.error());
        archived_.emplace(key, std::move(*path));
      }
      const std::string path = fileID.empty() ? archived_.at(key) : std::string();
      bool keepsPixels = false;
      if (source == "content") {
        keepsPixels = policy != RecoveryImagePolicy::textOnly;
      } else if (policy == RecoveryImagePolicy::recentToolImages && keptToolImages < kKeptToolImages) {
        keepsPixels = true;
        ++keptToolImages;
      }
      RecoveryImageReference reference{itemIndex, partIndex, source, item->stringField("call_id"), path, fileID, keepsPixels};
      if (!keepsPixels) {
        JsonObject text;
        text.putString("text", reference.summaryText());
        text.putString("type", "input_text");
        parts[partIndex] = text.encode();
        replacedHere = true;
      }
      references.push_back(std::move(reference));
    }
    if (replacedHere) {
      item->putRaw(member, rawArrayText(parts));
      input[itemIndex] = item->encode();
      replacedAny = true;
    }
  }
  if (!references.empty()) {
    std::ranges::reverse(references);
    if (auto saved = saveRecoveryIndex(directory_, thread_, failedTurn_, references); !saved) {
      return std::unexpected(saved.error());
    }
    indexed_ = true;
  }
  if (!replacedAny) return body_;
  request->putRaw("input", rawArrayText(input));
  return request->encode();
}

}  // namespace relay
