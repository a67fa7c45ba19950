// Arbitrary bytes as the packaged model information catalog: reading, validation, projection and the
// revision fingerprint must never crash or hang. A catalog that validates and projects must give a
// model catalog that passes its own validation and carries the fingerprint as its revision.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto catalog = wayfern::CorvaneModelInfoCatalog::decode(bytes);
  if (!catalog || !catalog->validate()) return 0;
  const auto projected = catalog->project({"deepseek-flash", "nlm-6-sol"});
  if (!projected) return 0;
  if (!projected->validate() || projected->revision != catalog->fingerprintRevision()) std::abort();
  return 0;
}
