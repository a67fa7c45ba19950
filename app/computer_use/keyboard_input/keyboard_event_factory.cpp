#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"

#include "app/computer_use/keyboard_input/keyboard_key_resolver.hpp"

namespace wayfern {

namespace {

using Event = MacOSComputerKeyboardEvent;

Event keyEvent(Event::Type type, std::uint16_t keyCode, std::uint64_t flags, std::uint32_t delay) {
  Event event;
  event.type = type;
  event.keyCode = keyCode;
  event.flags = flags;
  event.delayBeforeMicroseconds = delay;
  return event;
}

}  // namespace

std::uint64_t MacOSComputerKeyboardEventFactory::modifierFlags(const std::vector<ComputerKeyboardModifier>& modifiers) {
  std::uint64_t flags = 0;
  for (const auto modifier : modifiers) {
    switch (modifier) {
      case ComputerKeyboardModifier::command: flags |= keyboard_flags::command; break;
      case ComputerKeyboardModifier::control: flags |= keyboard_flags::control; break;
      case ComputerKeyboardModifier::option: flags |= keyboard_flags::option; break;
      case ComputerKeyboardModifier::shift: flags |= keyboard_flags::shift; break;
      case ComputerKeyboardModifier::function: flags |= keyboard_flags::function; break;
    }
  }
  return flags;
}

std::expected<MacOSComputerKeyboardEventList, ComputerKeyboardRoutingFailure> MacOSComputerKeyboardEventFactory::keyPressEvents(
    std::string_view key, const std::vector<ComputerKeyboardModifier>& modifiers, std::int64_t count) {
  const auto resolved = MacOSComputerKeyboardKeyResolver::resolve(key);
  if (!resolved) return std::unexpected(ComputerKeyboardRoutingFailure(ComputerKeyboardRoutingFailure::Case::keyUnsupported));
  const bool capital = key.size() == 1 && key.front() >= 'A' && key.front() <= 'Z';
  const std::uint64_t flags = modifierFlags(modifiers) | (capital || resolved->shifted ? keyboard_flags::shift : 0);
  MacOSComputerKeyboardEventList events;
  for (std::int64_t repetition = 0; repetition < count; ++repetition) {
    events.push_back(keyEvent(Event::Type::flagsChanged, resolved->keyCode, flags, repetition == 0 ? 0 : 2000));
    events.push_back(keyEvent(Event::Type::keyDown, resolved->keyCode, flags, 2000));
    auto restore = keyEvent(Event::Type::flagsChanged, resolved->keyCode, 0, 2000);
    restore.restoresPhysicalModifiers = true;
    events.push_back(std::move(restore));
    events.push_back(keyEvent(Event::Type::keyUp, resolved->keyCode, flags, 10000));
  }
  return events;
}

std::expected<MacOSComputerKeyboardEventList, ComputerKeyboardRoutingFailure> MacOSComputerKeyboardEventFactory::textEvents(
    const std::vector<MacOSComputerKeyboardTextUnit>& units, ComputerKeyboardDelivery delivery) {
  if (delivery == ComputerKeyboardDelivery::background) {
    for (const auto& unit : units) {
      if (std::holds_alternative<MacOSComputerKeyboardUnicodeUnit>(unit)) {
        return std::unexpected(ComputerKeyboardRoutingFailure(ComputerKeyboardRoutingFailure::Case::unicodeTypingRequiresPaste));
      }
    }
  }
  MacOSComputerKeyboardEventList events;
  for (const auto& unit : units) {
    const bool first = events.empty();
    if (const auto* physical = std::get_if<MacOSComputerKeyboardPhysicalUnit>(&unit)) {
      auto press = keyEvent(Event::Type::flagsChanged, physical->keyCode, physical->flags, first ? 0 : 1250);
      auto down = keyEvent(Event::Type::keyDown, physical->keyCode, physical->flags, 1250);
      down.unicode = physical->unicode;
      auto restore = keyEvent(Event::Type::flagsChanged, physical->keyCode, 0, 1250);
      restore.restoresPhysicalModifiers = true;
      auto up = keyEvent(Event::Type::keyUp, physical->keyCode, physical->flags, 1250);
      up.unicode = physical->unicode;
      for (auto* event : {&press, &down, &restore, &up}) {
        event->fromText = true;
        events.push_back(std::move(*event));
      }
    } else {
      const auto& chunk = std::get<MacOSComputerKeyboardUnicodeUnit>(unit);
      auto down = keyEvent(Event::Type::keyDown, 0, 0, first ? 0 : 2000);
      auto up = keyEvent(Event::Type::keyUp, 0, 0, 10000);
      for (auto* event : {&down, &up}) {
        event->unicode = chunk.unicode;
        event->unicodeChunk = true;
        event->fromText = true;
        events.push_back(std::move(*event));
      }
    }
  }
  return events;
}

}  // namespace wayfern
