#include "browser_provider/page_actions/page_fill/page_fill_arguments.hpp"

#include <algorithm>
#include <array>

#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

const std::string* stringMember(const JsonObject& object, std::string_view name) {
  const auto found = object.find(name);
  return found != object.end() ? found->second.ifString() : nullptr;
}

bool isValidFillValue(const std::string& value) {
  return value.find('\0') == std::string::npos && value.size() <= kPageFillValueMaximumBytes &&
         foundation::text::utf16Length(value) <= kPageFillValueMaximumUTF16;
}

}  // namespace

std::expected<BrowserPageFillRequest, BrowserProgramFailure> decodeFillArguments(const Json& arguments) {
  static constexpr std::array<std::string_view, 4> kKeys{"target", "snapshotId", "elementRef", "value"};
  const auto* object = arguments.ifObject();
  const bool keysFit = object != nullptr && object->size() == kKeys.size() &&
                       std::ranges::all_of(kKeys, [&](std::string_view key) { return object->contains(key); });
  const auto* snapshotID = keysFit ? stringMember(*object, "snapshotId") : nullptr;
  const auto* elementReference = keysFit ? stringMember(*object, "elementRef") : nullptr;
  const auto* value = keysFit ? stringMember(*object, "value") : nullptr;
  if (snapshotID == nullptr || elementReference == nullptr || value == nullptr ||
      !isValidSnapshotReference(*snapshotID) || !isValidSnapshotReference(*elementReference) ||
      !isValidFillValue(*value)) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser.page.fill arguments invalid"));
  }
  auto target = decodePageTarget(object->find("target")->second, "page.fill");
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserPageFillRequest{std::move(*target), *snapshotID, *elementReference, *value};
}

}  // namespace browser_provider
