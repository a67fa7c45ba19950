#pragma once
// The provider group a model's route belongs to, derived from its request name alone.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace wayfern {

struct CorvaneModelDisplayProvider {
  std::string id;
  std::string displayName;

  // The eight listed direct models -> ("corvane-dovuve", "dovuve"); a name without a vendor piece ->
  // ("corvane", "Corvane"); otherwise the first non-empty "/"-separated piece is the vendor:
  // ("corvane-" + vendor lower-cased with every non-letter/mark/number as "-", vendor as written).
  static CorvaneModelDisplayProvider init(std::string_view requestName);

  friend bool operator==(const CorvaneModelDisplayProvider&, const CorvaneModelDisplayProvider&) = default;
};

// Lower-cases the text and writes "-" in place of every scalar that is not a letter, mark or number.
std::string hyphenatingNonAlphanumerics(std::string_view text);

}  // namespace wayfern

template <>
struct std::hash<wayfern::CorvaneModelDisplayProvider> {
  std::size_t operator()(const wayfern::CorvaneModelDisplayProvider& provider) const noexcept {
    return std::hash<std::string>{}(provider.id) ^ (std::hash<std::string>{}(provider.displayName) << 1);
  }
};
