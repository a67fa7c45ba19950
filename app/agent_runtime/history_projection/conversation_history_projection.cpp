#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"

#include <string_view>

namespace wayfern {
namespace {

using Failure = ConversationHistoryProjectionFailure;

// Only the integer case counts: a number with a fraction, or one beyond the signed range, is no time.
const std::int64_t* memberInteger(const VadedJSONValue& object, std::string_view key) {
  const auto* member = object.find(key);
  return member == nullptr ? nullptr : member->ifInteger();
}

}  // namespace

std::expected<ConversationHistoryProjection::Page, Failure> ConversationHistoryProjection::projectPage(
    const VadedJSONValue& result) {
  if (result.ifObject() == nullptr) return std::unexpected(Failure::responseObjectMissing());
  const auto* data = result.find("data");
  if (data == nullptr || data->ifArray() == nullptr) return std::unexpected(Failure::dataMissing());

  Page page;
  const auto& records = *data->ifArray();
  for (std::size_t position = 0; position < records.size(); ++position) {
    // A malformed record only shortens the page; the rest of the listing stays usable.
    if (auto entry = projectEntry(records[position], static_cast<std::int64_t>(position))) {
      page.entries.push_back(std::move(*entry));
    }
  }

  if (const auto* cursor = result.find("nextCursor"); cursor != nullptr && !cursor->isNull()) {
    if (cursor->ifString() == nullptr) return std::unexpected(Failure::nextCursorInvalid());
    page.nextCursor = *cursor->ifString();
  }
  return page;
}

std::expected<ConversationHistoryProjectionEntry, Failure> ConversationHistoryProjection::projectEntry(
    const VadedJSONValue& record, std::int64_t index) {
  if (record.ifObject() == nullptr) return std::unexpected(Failure::threadObjectMissing(index));

  const auto* identifierText = record.findString("id");
  if (identifierText == nullptr) return std::unexpected(Failure::identifierMissing(index));
  auto identifier = ThreadID::initValidatingAppServerValue(*identifierText);
  if (!identifier) return std::unexpected(Failure::identifierInvalid(index, identifier.error()));

  std::optional<std::string> name;
  if (const auto* text = record.findString("name")) name = *text;

  const auto* workspacePath = record.findString("cwd");
  if (workspacePath == nullptr) return std::unexpected(Failure::workspacePathMissing(index));

  const auto* previewText = record.findString("preview");
  std::string preview = previewText == nullptr ? std::string() : *previewText;

  const auto* seconds = memberInteger(record, "recencyAt");
  if (seconds == nullptr) seconds = memberInteger(record, "updatedAt");
  if (seconds == nullptr) return std::unexpected(Failure::timestampMissing(index));

  auto status = projectStatus(record.find("status"), index);
  if (!status) return std::unexpected(status.error());

  return ConversationHistoryProjectionEntry{
      ConversationHistorySummary{std::move(*identifier), ConversationHistoryTargetApplicationResolution::unidentified(),
                                 std::move(name), std::move(preview),
                                 std::chrono::sys_seconds(std::chrono::seconds(*seconds)), std::move(*status)},
      *workspacePath};
}

std::expected<ConversationHistoryThreadStatus, Failure> ConversationHistoryProjection::projectStatus(
    const VadedJSONValue* value, std::int64_t index) {
  if (value == nullptr || value->ifObject() == nullptr) return std::unexpected(Failure::statusMissing(index));
  const auto* type = value->findString("type");
  if (type == nullptr) return std::unexpected(Failure::statusTypeMissing(index));

  if (*type == "notLoaded") return ConversationHistoryThreadStatus::notLoaded();
  if (*type == "idle") return ConversationHistoryThreadStatus::idle();
  if (*type == "systemError") return ConversationHistoryThreadStatus::systemError();
  if (*type != "active") return ConversationHistoryThreadStatus::unknown(*type);

  const auto* flagValues = value->find("activeFlags");
  if (flagValues == nullptr || flagValues->ifArray() == nullptr) {
    return std::unexpected(Failure::activeFlagsMissing(index));
  }
  std::vector<ConversationHistoryActiveFlag> flags;
  flags.reserve(flagValues->ifArray()->size());
  for (const auto& flagValue : *flagValues->ifArray()) {
    const auto* flagText = flagValue.ifString();
    if (flagText == nullptr) return std::unexpected(Failure::activeFlagInvalid(index));
    flags.push_back(ConversationHistoryActiveFlag::fromRuntimeText(*flagText));
  }
  return ConversationHistoryThreadStatus::active(std::move(flags));
}

}  // namespace wayfern
