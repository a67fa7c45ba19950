#include "app/computer_use/program_host/computer_program_window_element_numbers.hpp"

#include <algorithm>
#include <limits>

namespace wayfern {

namespace {

using foundation::Json;

bool isTruncatedObservation(const Json& value) {
  if (const auto* array = value.ifArray()) return std::ranges::any_of(*array, isTruncatedObservation);
  const auto* object = value.ifObject();
  if (object == nullptr) return false;
  return std::ranges::any_of(*object, [](const auto& member) {
    const auto& [name, inner] = member;
    return ((name == "truncated" || name == "childrenTruncated") && inner == Json(true)) || isTruncatedObservation(inner);
  });
}

// The window an observation is of, when it is one.
std::optional<std::uint32_t> observedWindow(const foundation::JsonObject& object) {
  if (!object.contains("elements") && !object.contains("queries")) return std::nullopt;
  const auto* window = foundation::findMember(object, "windowId");
  if (window == nullptr || window->ifInteger() == nullptr || *window->ifInteger() < 0 ||
      *window->ifInteger() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*window->ifInteger());
}

}  // namespace

std::optional<ComputerProgramWindowElementNumbers::Numbered> ComputerProgramWindowElementNumbers::number(
    const Json& value, const Json& binding, std::optional<std::uint32_t> fullAXWindowID, const Render& render) {
  Numbered numbered;
  auto numberedValue = numberValue(value, binding, fullAXWindowID, render, numbered);
  if (!numberedValue) return std::nullopt;
  numbered.value = std::move(*numberedValue);
  return numbered;
}

std::optional<Json> ComputerProgramWindowElementNumbers::numberValue(const Json& value, const Json& binding,
                                                                     std::optional<std::uint32_t> fullAXWindowID,
                                                                     const Render& render, Numbered& numbered) {
  const auto* object = value.ifObject();
  if (object == nullptr) return value;
  if (const auto window = observedWindow(*object)) {
    ComputerProgramElementNumbering numbering;
    if (const auto kept = windows_.find(*window); kept != windows_.end() && kept->second.binding == binding) {
      numbering = kept->second.numbering;
    }
    const auto* partial = foundation::findMember(*object, "partial");
    const bool complete = fullAXWindowID == window && !object->contains("queries") &&
                          (partial == nullptr || *partial != Json(true)) && !isTruncatedObservation(value);
    auto result = numbering.apply(value, complete);
    if (!result) return std::nullopt;
    windows_.insert_or_assign(*window, Window{binding, std::move(numbering)});
    numbered.renderedTexts.insert_or_assign(render(value), render(*result));
    return result;
  }
  Json result = value;
  for (const std::string_view name : {"accessibility", "state"}) {
    const auto* member = foundation::findMember(*object, name);
    if (member == nullptr) continue;
    auto inner = numberValue(*member, binding, fullAXWindowID, render, numbered);
    if (!inner) return std::nullopt;
    (*result.ifObject())[std::string(name)] = std::move(*inner);
  }
  return result;
}

std::vector<ComputerToolContentItem> ComputerProgramWindowElementNumbers::replacingRenderedTexts(
    std::vector<ComputerToolContentItem> items, const Numbered& numbered) {
  for (auto& item : items) {
    if (item.kind() != ComputerToolContentItem::Case::inputText) continue;
    if (const auto found = numbered.renderedTexts.find(item.value()); found != numbered.renderedTexts.end()) {
      item = ComputerToolContentItem::inputText(found->second);
    }
  }
  return items;
}

}  // namespace wayfern
