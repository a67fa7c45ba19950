#include "app/model_catalog/corvane_model_display_provider.hpp"

#include <algorithm>
#include <array>

#include "app/shared_values/identifier_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 8> kDirectDovuVEModels{"nlm-6.2-astra", "nlm-6.2-sol", "nlm-5.6-luna",
                                                              "nlm-5.6-sol",   "nlm-6-astra", "nlm-6.1-sol",
                                                              "nlm-6-sol",     "nlm-6-luna"};

}  // namespace

std::string hyphenatingNonAlphanumerics(std::string_view text) {
  std::string result;
  for (const auto& character : slugCharacters(foundation::text::lowercased(text))) result += character;
  return result;
}

CorvaneModelDisplayProvider CorvaneModelDisplayProvider::init(std::string_view requestName) {
  if (std::find(kDirectDovuVEModels.begin(), kDirectDovuVEModels.end(), requestName) != kDirectDovuVEModels.end()) {
    return {"corvane-dovuve", "dovuve"};
  }
  const std::size_t vendorStart = requestName.find_first_not_of('/');
  if (requestName.find('/') == std::string_view::npos || vendorStart == std::string_view::npos) {
    return {"corvane", "Corvane"};
  }
  const std::string_view vendor = requestName.substr(vendorStart, requestName.find('/', vendorStart) - vendorStart);
  return {"corvane-" + hyphenatingNonAlphanumerics(vendor), std::string(vendor)};
}

}  // namespace wayfern
