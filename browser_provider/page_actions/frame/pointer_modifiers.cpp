#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"

namespace browser_provider {
namespace {

constexpr std::array<std::pair<std::string_view, std::int64_t>, 5> kModifierBits{{
    {"Alt", 1},
    {"Control", 2},
    {"Meta", 4},
    {"ControlOrMeta", 4},
    {"Shift", 8},
}};

}  // namespace

std::expected<std::int64_t, BrowserProgramFailure> decodePointerModifiers(const foundation::Json *value) {
  if (value == nullptr) return 0;
  const auto invalid = [] { return std::unexpected(pageActionViolation("browser.page.move modifiers invalid")); };
  const foundation::JsonArray *names = value->ifArray();
  if (names == nullptr) return invalid();
  std::int64_t bits = 0;
  for (const auto &element : *names) {
    const std::string *name = element.ifString();
    if (name == nullptr) return invalid();
    for (const auto &[known, bit] : kModifierBits) {
      if (*name == known) bits |= bit;
    }
  }
  return bits;
}

}  // namespace browser_provider
