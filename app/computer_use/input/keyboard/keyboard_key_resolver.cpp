#include "app/computer_use/input/keyboard/keyboard_key_resolver.hpp"

#include <string>
#include <unordered_map>
#include <utility>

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
  static const KeyTable table = [] {
    const std::pair<std::uint16_t, std::initializer_list<const char*>> groups[] = {
        {0, {"a"}}, {1, {"s"}}, {2, {"d"}}, {3, {"f"}}, {4, {"h"}}, {5, {"g"}}, {6, {"z"}}, {7, {"x"}},
        {8, {"c"}}, {9, {"v"}}, {11, {"b"}}, {12, {"q"}}, {13, {"w"}}, {14, {"e"}}, {15, {"r"}},
        {16, {"y"}}, {17, {"t"}}, {18, {"1"}}, {19, {"2"}}, {20, {"3"}}, {21, {"4"}}, {22, {"6"}},
        {23, {"5"}}, {24, {"equal"}}, {25, {"9"}}, {26, {"7"}}, {27, {"minus"}}, {28, {"8"}}, {29, {"0"}},
        {30, {"rightbracket", "bracketright"}}, {31, {"o"}}, {32, {"u"}}, {33, {"leftbracket", "bracketleft"}},
        {34, {"i"}}, {35, {"p"}}, {36, {"return", "enter", "linefeed"}}, {37, {"l"}}, {38, {"j"}},
        {39, {"quote", "apostrophe"}}, {40, {"k"}}, {41, {"semicolon"}}, {42, {"backslash"}}, {43, {"comma"}},
        {44, {"slash"}}, {45, {"n"}}, {46, {"m"}}, {47, {"period"}}, {48, {"tab"}}, {49, {"space"}},
        {50, {"grave"}}, {51, {"backspace"}}, {53, {"escape"}}, {54, {"rightcommand"}},
        {55, {"command", "super", "cmd", "meta"}}, {56, {"shift"}}, {57, {"capslock", "shiftlock"}},
        {58, {"option", "alt"}}, {59, {"control", "ctrl"}}, {60, {"rightshift"}}, {61, {"rightoption"}},
        {62, {"rightcontrol"}}, {63, {"function", "fn"}}, {64, {"f17"}}, {65, {"keypaddecimal", "kpdecimal"}},
        {67, {"keypadmultiply", "kpmultiply"}}, {69, {"keypadplus", "kpadd"}},
        {71, {"clear", "keypadclear", "kpdelete"}}, {75, {"keypaddivide", "kpdivide"}},
        {76, {"keypadenter", "kpenter"}}, {78, {"keypadminus", "kpminus", "kpsubtract"}}, {79, {"f18"}},
        {80, {"f19"}}, {81, {"keypadequal", "kpequal"}}, {82, {"keypad0", "kp0"}}, {83, {"keypad1", "kp1"}},
        {84, {"keypad2", "kp2"}}, {85, {"keypad3", "kp3"}}, {86, {"keypad4", "kp4"}}, {87, {"keypad5", "kp5"}},
        {88, {"keypad6", "kp6"}}, {89, {"keypad7", "kp7"}}, {90, {"f20"}}, {91, {"keypad8", "kp8"}},
        {92, {"keypad9", "kp9"}}, {96, {"f5"}}, {97, {"f6"}}, {98, {"f7"}}, {99, {"f3"}}, {100, {"f8"}},
        {101, {"f9"}}, {103, {"f11"}}, {105, {"f13"}}, {106, {"f16"}}, {107, {"f14"}}, {109, {"f10"}},
        {111, {"f12"}}, {113, {"f15"}}, {114, {"help"}}, {115, {"home", "begin"}}, {116, {"pageup", "prior"}},
        {117, {"delete", "forwarddelete"}}, {118, {"f4"}}, {119, {"end"}}, {120, {"f2"}},
        {121, {"next", "pagedown"}}, {122, {"f1"}}, {123, {"left", "arrowleft"}},
        {124, {"right", "arrowright"}}, {125, {"down", "arrowdown"}}, {126, {"up", "arrowup"}},
    };
    KeyTable built;
    for (const auto& [code, names] : groups) {
      for (const char* name : names) built.emplace(name, code);
    }
    return built;
  }();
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
