#include "browser_provider/page_actions/native_select/select_arguments.hpp"

#include <set>
#include <string>

#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> violation(std::string message) {
  return std::unexpected(Failure::workerProtocolViolation(std::move(message)));
}

bool hasExactKeys(const JsonObject& object, const std::set<std::string_view>& keys) {
  if (object.size() != keys.size()) return false;
  return std::ranges::all_of(object, [&](const auto& member) { return keys.contains(member.first); });
}

const std::string* stringMember(const JsonObject& object, std::string_view name) {
  const auto found = object.find(name);
  return found != object.end() ? found->second.ifString() : nullptr;
}

}  // namespace

std::expected<void, Failure> checkSelectOptionString(std::string_view text, SelectRequestTextTotals& totals) {
  const auto units = foundation::text::utf16Length(text);
  if (text.find('\0') != std::string_view::npos || units > kSelectRequestStringMaximumUTF16 ||
      text.size() > kSelectRequestStringMaximumBytes) {
    return violation("browser.page.select option string invalid");
  }
  totals.utf16Units += units;
  totals.utf8Bytes += text.size();
  return {};
}

std::expected<BrowserPageSelectOptionRequest, Failure> decodeSelectOption(const Json& value,
                                                                          SelectRequestTextTotals& totals) {
  const auto* option = value.ifObject();
  const auto* kind = option != nullptr ? stringMember(*option, "kind") : nullptr;
  if (kind == nullptr) return violation("browser.page.select option invalid");
  if (*kind == "value" || *kind == "label") {
    const auto* text = hasExactKeys(*option, {"kind", *kind}) ? stringMember(*option, *kind) : nullptr;
    if (text == nullptr) return violation("browser.page.select " + *kind + " option invalid");
    if (auto checked = checkSelectOptionString(*text, totals); !checked) return std::unexpected(checked.error());
    if (*kind == "value") return BrowserPageSelectOptionByValue{*text};
    return BrowserPageSelectOptionByLabel{*text};
  }
  if (*kind == "index") {
    const auto found = option->find("index");
    const auto index = hasExactKeys(*option, {"kind", "index"}) ? integerValue(found->second) : std::nullopt;
    if (!index || *index < 0 || *index > kSelectRequestIndexMaximum) {
      return violation("browser.page.select index option invalid");
    }
    return BrowserPageSelectOptionByIndex{*index};
  }
  return violation("browser.page.select option kind invalid");
}

std::expected<BrowserPageSelectRequest, Failure> decodeSelectArguments(const Json& arguments) {
  const auto invalid = [] { return violation("browser.page.select arguments invalid"); };
  const auto* object = arguments.ifObject();
  if (object == nullptr || !hasExactKeys(*object, {"target", "snapshotId", "elementRef", "options"})) return invalid();
  const auto* snapshotID = stringMember(*object, "snapshotId");
  const auto* elementReference = stringMember(*object, "elementRef");
  const auto* options = object->find("options")->second.ifArray();
  if (snapshotID == nullptr || elementReference == nullptr || !isValidSnapshotReference(*snapshotID) ||
      !isValidSnapshotReference(*elementReference) || options == nullptr || options->empty() ||
      options->size() > kSelectRequestOptionsMaximum) {
    return invalid();
  }
  BrowserPageSelectRequest request{{}, *snapshotID, *elementReference, {}};
  SelectRequestTextTotals totals;
  for (const auto& option : *options) {
    auto decoded = decodeSelectOption(option, totals);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    request.options.push_back(std::move(*decoded));
  }
  if (totals.utf16Units > kSelectRequestTextMaximumUTF16 || totals.utf8Bytes > kSelectRequestTextMaximumBytes) {
    return violation("browser.page.select option text budget exceeded");
  }
  auto target = decodePageTarget(object->find("target")->second, "page.select");
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  return request;
}

}  // namespace browser_provider
