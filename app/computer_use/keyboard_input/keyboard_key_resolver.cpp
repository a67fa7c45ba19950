#include "app/computer_use/keyboard_input/keyboard_key_resolver.hpp"

#include <string>
#include <unordered_map>

namespace wayfern {

namespace {

using KeyTable = std::unordered_map<std::string, std::uint16_t>;

const KeyTable& shiftedSymbols() {
  static const KeyTable table = {
      {"exclam", 18},     {"quotedbl", 39},  {"numbersign", 20}, {"dollar", 21},     {"percent", 23},
      {"parenleft", 25},  {"parenright", 29}, {"ampersand", 26}, {"asterisk", 28},   {"plus", 24},
      {"colon", 41},      {"less", 43},      {"greater", 47},    {"question", 44},   {"at", 19},
      {"asciicircum", 22}, {"underscore", 27}, {"braceleft", 33}, {"bar", 42},        {"braceright", 30},
      {"asciitilde", 50},
  };
  return table;
}

const KeyTable& namedKeys() {
  // In key-code order; each name names one key.
  static const KeyTable table = {
      {"a", 0}, {"s", 1}, {"d", 2}, {"f", 3}, {"h", 4}, {"g", 5}, {"z", 6}, {"x", 7}, {"c", 8}, {"v", 9}, {"b", 11},
      {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16}, {"t", 17}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21},
      {"6", 22}, {"5", 23}, {"equal", 24}, {"9", 25}, {"7", 26}, {"minus", 27}, {"8", 28}, {"0", 29},
      {"rightbracket", 30}, {"bracketright", 30}, {"o", 31}, {"u", 32}, {"leftbracket", 33}, {"bracketleft", 33},
      {"i", 34}, {"p", 35}, {"return", 36}, {"enter", 36}, {"linefeed", 36}, {"l", 37}, {"j", 38}, {"quote", 39},
      {"apostrophe", 39}, {"k", 40}, {"semicolon", 41}, {"backslash", 42}, {"comma", 43}, {"slash", 44}, {"n", 45},
      {"m", 46}, {"period", 47}, {"tab", 48}, {"space", 49}, {"grave", 50}, {"backspace", 51}, {"escape", 53},
      {"rightcommand", 54}, {"command", 55}, {"super", 55}, {"cmd", 55}, {"meta", 55}, {"shift", 56},
      {"capslock", 57}, {"shiftlock", 57}, {"option", 58}, {"alt", 58}, {"control", 59}, {"ctrl", 59},
      {"rightshift", 60}, {"rightoption", 61}, {"rightcontrol", 62}, {"function", 63}, {"fn", 63}, {"f17", 64},
      {"keypaddecimal", 65}, {"kpdecimal", 65}, {"keypadmultiply", 67}, {"kpmultiply", 67}, {"keypadplus", 69},
      {"kpadd", 69}, {"clear", 71}, {"keypadclear", 71}, {"kpdelete", 71}, {"keypaddivide", 75}, {"kpdivide", 75},
      {"keypadenter", 76}, {"kpenter", 76}, {"keypadminus", 78}, {"kpminus", 78}, {"kpsubtract", 78}, {"f18", 79},
      {"f19", 80}, {"keypadequal", 81}, {"kpequal", 81}, {"keypad0", 82}, {"kp0", 82}, {"keypad1", 83}, {"kp1", 83},
      {"keypad2", 84}, {"kp2", 84}, {"keypad3", 85}, {"kp3", 85}, {"keypad4", 86}, {"kp4", 86}, {"keypad5", 87},
      {"kp5", 87}, {"keypad6", 88}, {"kp6", 88}, {"keypad7", 89}, {"kp7", 89}, {"f20", 90}, {"keypad8", 91},
      {"kp8", 91}, {"keypad9", 92}, {"kp9", 92}, {"f5", 96}, {"f6", 97}, {"f7", 98}, {"f3", 99}, {"f8", 100},
      {"f9", 101}, {"f11", 103}, {"f13", 105}, {"f16", 106}, {"f14", 107}, {"f10", 109}, {"f12", 111}, {"f15", 113},
      {"help", 114}, {"home", 115}, {"begin", 115}, {"pageup", 116}, {"prior", 116}, {"delete", 117},
      {"forwarddelete", 117}, {"f4", 118}, {"end", 119}, {"f2", 120}, {"next", 121}, {"pagedown", 121}, {"f1", 122},
      {"left", 123}, {"arrowleft", 123}, {"right", 124}, {"arrowright", 124}, {"down", 125}, {"arrowdown", 125},
      {"up", 126}, {"arrowup", 126},
  };
  return table;
}

}  // namespace

std::string MacOSComputerKeyboardKeyResolver::normalise(std::string_view key) {
  std::string normalised;
  normalised.reserve(key.size());
  for (const char character : key) {
    if (character == '_') continue;
    normalised.push_back(character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character);
  }
  return normalised;
}

std::optional<MacOSComputerResolvedKey> MacOSComputerKeyboardKeyResolver::resolve(std::string_view key) {
  const auto normalised = normalise(key);
  if (const auto found = shiftedSymbols().find(normalised); found != shiftedSymbols().end()) {
    return MacOSComputerResolvedKey{found->second, true};
  }
  if (const auto found = namedKeys().find(normalised); found != namedKeys().end()) {
    return MacOSComputerResolvedKey{found->second, false};
  }
  return std::nullopt;
}

}  // namespace wayfern
