#include "app/computer_use/input/windows/program_window_binding.hpp"

#include <charconv>
#include <limits>
#include <string>

namespace wayfern {

namespace {

std::optional<std::uint64_t> bindingStartTime(const foundation::Json* value) {
  if (value == nullptr || value->ifString() == nullptr) return std::nullopt;
  std::string_view text = *value->ifString();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<std::int64_t> bindingInteger(const foundation::Json* value, std::int64_t maximum) {
  if (value == nullptr || value->ifInteger() == nullptr) return std::nullopt;
  const auto number = *value->ifInteger();
  if (number < 1 || number > maximum) return std::nullopt;
  return number;
}

}  // namespace

bool MacOSComputerProgramWindowBinding::allowsOwner(std::uint32_t window, std::int32_t ownerProcessID) const {
  if (window != windowID) return true;
  if (ownerProcessID != process.processID) return false;
  const auto owner = platform::readProcessInstanceIdentity(ownerProcessID);
  return owner && *owner == process;
}

foundation::Json MacOSComputerProgramWindowBinding::jsonValue() const {
  return foundation::JsonObject{{"windowId", windowID},
                         {"processId", process.processID},
                         {"startSeconds", std::to_string(process.startSeconds)},
                         {"startMicroseconds", std::to_string(process.startMicroseconds)}};
}

std::optional<MacOSComputerProgramWindowBinding> MacOSComputerProgramWindowBinding::fromJSON(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr || object->size() != 4) return std::nullopt;
  const auto windowID = bindingInteger(findMember(*object, "windowId"), std::numeric_limits<std::uint32_t>::max());
  const auto processID = bindingInteger(findMember(*object, "processId"), std::numeric_limits<std::int32_t>::max());
  const auto seconds = bindingStartTime(findMember(*object, "startSeconds"));
  const auto microseconds = bindingStartTime(findMember(*object, "startMicroseconds"));
  if (!windowID || !processID || !seconds || !microseconds) return std::nullopt;
  return MacOSComputerProgramWindowBinding{
      static_cast<std::uint32_t>(*windowID),
      {static_cast<std::int32_t>(*processID), *seconds, *microseconds}};
}

}  // namespace wayfern
