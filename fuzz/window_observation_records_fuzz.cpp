// Any bytes as the window records the thread-window binding file keeps (a snapshot token, a window
// identity, rectangles and points) and as a window server's on-screen list: each read gives a value or a
// failure, never a crash, and every accepted value writes and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/json/json_text.hpp"

namespace {

template <class T>
void checkRoundTrip(const foundation::Json& json) {
  const auto decoded = foundation::decodeJSON<T>(json);
  if (!decoded) return;
  const auto again = foundation::decodeJSON<T>(toJSON(*decoded));
  if (!again || !(*again == *decoded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  foundation::JsonReadOptions options;
  options.maximumDepth = 16;
  const auto json = foundation::readJson(bytes, options);
  if (!json) return 0;
  checkRoundTrip<wayfern::WindowSnapshotToken>(*json);
  checkRoundTrip<wayfern::WindowIdentity>(*json);
  checkRoundTrip<wayfern::WindowObservationID>(*json);
  checkRoundTrip<wayfern::WindowGeometryRevision>(*json);
  // Rectangles and points hold doubles, which compare unequal to themselves as NaN; JSON text holds none.
  checkRoundTrip<wayfern::AppKitGlobalRect>(*json);
  checkRoundTrip<wayfern::AppKitGlobalPoint>(*json);
  const auto order = wayfern::readOnScreenWindowOrder(
      *json, wayfern::WindowEvidence::fresh(wayfern::WindowEvidenceSource::windowServer,
                                            wayfern::WindowEvidenceReliability::authoritative, {}));
  if (order) {
    for (const auto& candidate : order->candidates) {
      if (candidate.identity.windowID == 0 || candidate.identity.processID < 1) std::abort();
      if (!(candidate.alpha >= 0 && candidate.alpha <= 1)) std::abort();
    }
  }
  return 0;
}
