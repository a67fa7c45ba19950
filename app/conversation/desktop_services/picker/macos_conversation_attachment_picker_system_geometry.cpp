#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_system_geometry.hpp"

#include <string_view>
#include <utility>

namespace wayfern {

namespace {

namespace key = platform::window_record_key;

// The checks' names of the record's keys; the others are not looked at.
constexpr std::pair<std::string_view, std::string_view> kKeys[]{
    {key::windowNumber, "number"}, {key::ownerPID, "ownerPID"}, {key::layer, "layer"},
    {key::isOnScreen, "onscreen"}, {key::bounds, "bounds"},
};

foundation::Json jsonOf(const platform::RecordValue& value) {
  using RecordKind = platform::RecordValue::Kind;
  switch (value.kind()) {
    case RecordKind::integer:
      return foundation::Json(*value.exactInteger());
    case RecordKind::real:
      return foundation::Json(*value.numberValue());
    case RecordKind::boolean:
      return foundation::Json(*value.numberValue() != 0);
    case RecordKind::text:
      return foundation::Json(*value.textValue());
    case RecordKind::dictionary: {
      foundation::JsonObject object;
      for (const auto& [name, member] : *value.dictionaryValue()) object.emplace(name, jsonOf(member));
      return foundation::Json(std::move(object));
    }
    case RecordKind::array: {
      foundation::JsonArray array;
      for (const auto& element : *value.arrayValue()) array.push_back(jsonOf(element));
      return foundation::Json(std::move(array));
    }
  }
  return foundation::Json();
}

GeometryRect rectOf(const platform::DesktopRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

}  // namespace

foundation::Json windowInformationOf(const platform::WindowRecordList& records) {
  foundation::JsonArray entries;
  for (const auto& record : records) {
    if (!record.dictionaryValue()) {
      entries.push_back(jsonOf(record));  // not a record: the checks refuse the answer
      continue;
    }
    foundation::JsonObject entry;
    for (const auto& [recordKey, name] : kKeys) {
      if (const auto* value = record.find(recordKey)) entry.emplace(std::string(name), jsonOf(*value));
    }
    entries.push_back(foundation::Json(std::move(entry)));
  }
  return foundation::Json(std::move(entries));
}

std::expected<MacOSConversationAttachmentPickerTargetPresentation,
              MacOSConversationAttachmentPickerTargetGeometryFailure>
readSystemTargetGeometry(platform::WindowListQueries& windows, platform::DisplayScreens& displays,
                         ConversationAttachmentPickerTargetWindow target) {
  const auto records = windows.copyWindowRecords(target.windowID);
  std::optional<foundation::Json> answer;
  if (records) answer = windowInformationOf(*records);
  std::vector<ConversationPickerScreen> screens;
  for (const auto& screen : displays.screens()) {
    const auto number =
        platform::exactIntegerWithin(screen.screenNumber ? &*screen.screenNumber : nullptr, 0, UINT32_MAX);
    // A screen without a number can never be the main display; it still counts for the overlap.
    screens.push_back({number ? std::uint32_t(*number) : 0, rectOf(screen.frame), rectOf(screen.visibleFrame)});
  }
  return targetPresentationFromWindowInformation(answer, target, screens, displays.mainDisplayID());
}

}  // namespace wayfern
