// Any bytes as the window records the thread-window binding file keeps (a snapshot token, a window
// identity, rectangles and points) and as a window server's on-screen list: each read gives a value or a
// failure, never a crash, and every accepted value writes and reads back as itself; an accepted
// on-screen list holds only valid identities and opacities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/on_screen_order/on_screen_window_list_decoding.hpp"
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

// The window server's loosely typed values, from JSON: a record is an object, every other kind a text
// (a null, a list) that the decoder must refuse like any value of the wrong kind.
platform::RecordValue recordValueOf(const foundation::Json& json) {
  if (const bool* flag = json.ifBool()) return platform::RecordValue::boolean(*flag);
  if (const std::int64_t* integer = json.ifInteger()) return platform::RecordValue::integer(*integer);
  if (const std::uint64_t* large = json.ifUnsignedInteger()) {
    return platform::RecordValue::real(static_cast<double>(*large));
  }
  if (const double* number = json.ifNumber()) return platform::RecordValue::real(*number);
  if (const foundation::JsonObject* object = json.ifObject()) {
    platform::RecordValue::Dictionary entries;
    for (const auto& [name, member] : *object) entries.emplace_back(name, recordValueOf(member));
    return platform::RecordValue::dictionary(std::move(entries));
  }
  if (const std::string* text = json.ifString()) return platform::RecordValue::text(*text);
  return platform::RecordValue::text("");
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
  std::optional<platform::WindowRecordList> list;
  if (const foundation::JsonArray* records = json->ifArray()) {
    list.emplace();
    for (const auto& record : *records) list->push_back(recordValueOf(record));
  }
  const auto order = wayfern::decodeOnScreenWindowList(
      list, wayfern::WindowEvidence::fresh(wayfern::WindowEvidenceSource::windowServer,
                                           wayfern::WindowEvidenceReliability::authoritative, {}));
  if (order) {
    for (const auto& candidate : order->candidates) {
      if (candidate.identity.windowID == 0 || candidate.identity.processID < 1) std::abort();
      if (!(candidate.alpha >= 0 && candidate.alpha <= 1)) std::abort();
    }
  }
  return 0;
}
