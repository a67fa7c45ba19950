#include "app/computer_use/keyboard_input/x11_keyboard_layout.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <span>

#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"
#include "app/computer_use/keyboard_input/xcb_xkb.hpp"

namespace wayfern {

namespace {

// evdev key numbers at the position of each ANSI virtual key; 0 where a PC keyboard has none.
constexpr std::array<std::uint16_t, 128> kEvdevOfVirtualKey = [] {
  std::array<std::uint16_t, 128> table{};
  const std::pair<std::uint16_t, std::uint16_t> pairs[] = {
      {0, 30},   {1, 31},   {2, 32},   {3, 33},   {4, 35},   {5, 34},   {6, 44},   {7, 45},   {8, 46},
      {9, 47},   {10, 86},  {11, 48},  {12, 16},  {13, 17},  {14, 18},  {15, 19},  {16, 21},  {17, 20},
      {18, 2},   {19, 3},   {20, 4},   {21, 5},   {22, 7},   {23, 6},   {24, 13},  {25, 10},  {26, 8},
      {27, 12},  {28, 9},   {29, 11},  {30, 27},  {31, 24},  {32, 22},  {33, 26},  {34, 23},  {35, 25},
      {36, 28},  {37, 38},  {38, 36},  {39, 40},  {40, 37},  {41, 39},  {42, 43},  {43, 51},  {44, 53},
      {45, 49},  {46, 50},  {47, 52},  {48, 15},  {49, 57},  {50, 41},  {51, 14},  {53, 1},   {54, 126},
      {55, 125}, {56, 42},  {57, 58},  {58, 56},  {59, 29},  {60, 54},  {61, 100}, {62, 97},  {64, 187},
      {65, 83},  {67, 55},  {69, 78},  {71, 69},  {72, 115}, {73, 114}, {74, 113}, {75, 98},  {76, 96},
      {78, 74},  {79, 188}, {80, 189}, {81, 117}, {82, 82},  {83, 79},  {84, 80},  {85, 81},  {86, 75},
      {87, 76},  {88, 77},  {89, 71},  {90, 190}, {91, 72},  {92, 73},  {96, 63},  {97, 64},  {98, 65},
      {99, 61},  {100, 66}, {101, 67}, {103, 87}, {105, 183}, {106, 186}, {107, 184}, {109, 68}, {111, 88},
      {113, 185}, {114, 110}, {115, 102}, {116, 104}, {117, 111}, {118, 62}, {119, 107}, {120, 60},
      {121, 109}, {122, 59}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
  };
  for (const auto& [virtualKey, evdev] : pairs) table[virtualKey] = evdev;
  return table;
}();

// The search's modifier combinations without Control, in the order the layout is searched.
struct Combination {
  bool shift;
  bool levelThree;
  std::uint64_t flags;
};
constexpr Combination kCombinations[] = {
    {false, false, 0},
    {true, false, keyboard_flags::shift},
    {false, true, keyboard_flags::option},
    {true, true, keyboard_flags::shift | keyboard_flags::option},
};

}  // namespace

std::uint8_t MacOSComputerX11KeyboardLayout::xKeycode(std::uint16_t virtualKey) {
  if (virtualKey >= kEvdevOfVirtualKey.size()) return 0;
  const auto evdev = kEvdevOfVirtualKey[virtualKey];
  if (evdev == 0 || evdev + 8 > 255) return 0;
  return static_cast<std::uint8_t>(evdev + 8);
}

bool MacOSComputerX11KeyboardLayout::useExtension(platform::XcbConnection& connection, platform::X11Deadline deadline) {
  // XCB asks about an extension without a limit the first time one of its requests goes out; asked
  // ahead, the answer is in once a bounded round trip is.
  xcb_prefetch_extension_data(connection.raw(), &xcb_xkb_id);
  if (!connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()), deadline)) return false;
  const auto* extension = xcb_get_extension_data(connection.raw(), &xcb_xkb_id);
  if (extension == nullptr || extension->present == 0) return false;
  const auto used = connection.reply<xcb_xkb_use_extension_reply_t>(
      xcb_xkb_use_extension(connection.raw(), XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), deadline);
  return used && (*used)->supported != 0;
}

std::expected<MacOSComputerX11KeyboardLayout, std::string> MacOSComputerX11KeyboardLayout::read(
    platform::XcbConnection& connection, platform::X11Deadline deadline) {
  const auto* setup = xcb_get_setup(connection.raw());
  const std::uint8_t first = setup->min_keycode;
  const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  auto mapping = connection.reply<xcb_get_keyboard_mapping_reply_t>(
      xcb_get_keyboard_mapping(connection.raw(), first, count), deadline);
  if (!mapping) return std::unexpected("the X server did not give its keyboard mapping");
  auto state = connection.reply<xcb_xkb_get_state_reply_t>(xcb_xkb_get_state(connection.raw(), XCB_XKB_ID_USE_CORE_KBD),
                                                           deadline);
  if (!state) return std::unexpected("the X server did not give its keyboard state (XKB)");

  MacOSComputerX11KeyboardLayout layout;
  const std::uint8_t perKeycode = (*mapping)->keysyms_per_keycode;
  layout.keysymsPerKeycode_ = perKeycode;
  const std::span<const xcb_keysym_t> keysyms(xcb_get_keyboard_mapping_keysyms(mapping->get()),
                                              static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(mapping->get())));
  if (perKeycode == 0 || keysyms.size() < static_cast<std::size_t>(perKeycode) * count) {
    return std::unexpected("the X server's keyboard mapping is empty");
  }
  const auto column = [&](std::uint8_t keycode, std::size_t index) -> xcb_keysym_t {
    if (keycode < first || index >= perKeycode) return XKB_KEY_NoSymbol;
    return keysyms[static_cast<std::size_t>(keycode - first) * perKeycode + index];
  };
  // Groups one and two are laid out as G1L1 G1L2 G2L1 G2L2 G1L3 G1L4 G2L3 G2L4 in the core mapping.
  const std::size_t group = (*state)->group == 1 ? 1 : 0;
  const auto typed = [&](std::uint8_t keycode, bool shift, bool levelThree) -> xcb_keysym_t {
    const std::size_t base = (levelThree ? 4 : 0) + group * 2;
    const xcb_keysym_t plain = column(keycode, base);
    if (!shift) return plain;
    const xcb_keysym_t shifted = column(keycode, base + 1);
    return shifted != XKB_KEY_NoSymbol ? shifted : xkb_keysym_to_upper(plain);
  };
  for (const auto& combination : kCombinations) {
    for (std::uint16_t virtualKey = 0; virtualKey < 128; ++virtualKey) {
      const auto keycode = xKeycode(virtualKey);
      if (keycode == 0) continue;
      const auto codePoint = xkb_keysym_to_utf32(typed(keycode, combination.shift, combination.levelThree));
      if (codePoint == 0 || codePoint > 0xFFFF) continue;
      const auto unit = static_cast<char16_t>(codePoint);
      layout.typed_.try_emplace(unit, MacOSComputerKeyboardPhysicalUnit{virtualKey, combination.flags, {unit}});
    }
  }
  for (std::uint16_t keycode = first; keycode < static_cast<std::uint16_t>(first) + count; ++keycode) {
    const auto code = static_cast<std::uint8_t>(keycode);
    bool empty = true;
    for (std::size_t index = 0; index < perKeycode; ++index) {
      const auto keysym = column(code, index);
      if (keysym == XKB_KEY_NoSymbol) continue;
      empty = false;
      const auto keep = [&](std::uint8_t& slot) {
        if (slot == 0) slot = code;
      };
      if (keysym == XKB_KEY_Shift_L) keep(layout.shift_);
      if (keysym == XKB_KEY_Control_L) keep(layout.control_);
      if (keysym == XKB_KEY_Alt_L) keep(layout.alt_);
      if (keysym == XKB_KEY_ISO_Level3_Shift) keep(layout.levelThree_);
      if (keysym == XKB_KEY_Super_L) keep(layout.super_);
    }
    if (empty) layout.spare_.push_back(code);
  }
  if (layout.levelThree_ == 0) {
    // Without a third-level key nothing the search found there can be typed.
    std::erase_if(layout.typed_, [](const auto& entry) { return (entry.second.flags & keyboard_flags::option) != 0; });
  }
  return layout;
}

std::optional<MacOSComputerKeyboardPhysicalUnit> MacOSComputerX11KeyboardLayout::layoutKey(char16_t unit) const {
  // A line feed is typed with the Return key.
  const auto found = typed_.find(unit == u'\n' ? u'\r' : unit);
  if (found == typed_.end()) return std::nullopt;
  return found->second;
}

}  // namespace wayfern
