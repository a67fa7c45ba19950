#include "app/windows/window_server_source/cg_window_record_decoder.hpp"

#include <limits>
#include <string_view>

namespace wayfern {
namespace {

using RecordFailure = WindowServerObservationFailure;
namespace key = platform::window_record_key;

// The identity integer rule: present, a number that is no Boolean and has no fraction, within range.
std::expected<std::int64_t, RecordFailure> readIdentityInteger(const platform::RecordValue& record,
                                                               std::string_view name, WindowServerRecordField field,
                                                               std::int64_t minimum, std::int64_t maximum,
                                                               WindowIdentity expected) {
  const platform::RecordValue* value = record.find(name);
  if (value == nullptr) return std::unexpected(RecordFailure::fieldMissing{expected, field});
  if (!value->isNumber() || value->isBoolean()) return std::unexpected(RecordFailure::fieldInvalid{expected, field});
  const auto integer = value->integerValue();
  // 12.0 reads as 12; 12.5 and a real beyond the 64-bit range do not.
  if (!integer || static_cast<double>(*integer) != *value->numberValue()) {
    return std::unexpected(RecordFailure::fieldInvalid{expected, field});
  }
  if (*integer < minimum || *integer > maximum) {
    return std::unexpected(RecordFailure::identityFieldOutOfRange{expected, field, *integer});
  }
  return *integer;
}

}  // namespace

std::expected<WindowServerRawRecord, WindowServerObservationFailure> CGWindowRecordDecoder::decodeRecord(
    const platform::RecordValue& record, WindowIdentity expected) const {
  using Field = WindowServerRecordField;
  const auto windowID = readIdentityInteger(record, key::windowNumber, Field::windowID, 1,
                                            std::numeric_limits<std::uint32_t>::max(), expected);
  if (!windowID) return std::unexpected(windowID.error());
  const auto ownerID = readIdentityInteger(record, key::ownerPID, Field::ownerProcessID, 1,
                                           std::numeric_limits<std::int32_t>::max(), expected);
  if (!ownerID) return std::unexpected(ownerID.error());
  const WindowIdentity actual{static_cast<std::uint32_t>(*windowID), static_cast<std::int32_t>(*ownerID)};
  if (actual != expected) return std::unexpected(RecordFailure::identityMismatch{expected, actual});

  const platform::RecordValue* bounds = record.find(key::bounds);
  if (bounds == nullptr) return std::unexpected(RecordFailure::fieldMissing{expected, Field::bounds});
  const auto rect = platform::rectFromBoundsRecord(*bounds);
  if (!rect) return std::unexpected(RecordFailure::fieldInvalid{expected, Field::bounds});

  const platform::RecordValue* layer = record.find(key::layer);
  if (layer == nullptr) return std::unexpected(RecordFailure::fieldMissing{expected, Field::layer});
  // A Boolean counts as 0 or 1 and a fraction is truncated, as the number object's integer value gives.
  const auto layerValue = layer->isNumber() ? layer->integerValue() : std::nullopt;
  if (!layerValue) return std::unexpected(RecordFailure::fieldInvalid{expected, Field::layer});

  WindowServerVisibilityReading visibility = WindowServerVisibilityReading::unavailable{};
  if (const platform::RecordValue* onScreen = record.find(key::isOnScreen)) {
    if (!onScreen->isBoolean()) return std::unexpected(RecordFailure::fieldInvalid{expected, Field::isOnScreen});
    visibility = WindowServerVisibilityReading::available{*onScreen->numberValue() != 0};
  }
  // Only a Boolean flag says minimised; a record without one is of a window not iconified.
  const platform::RecordValue* minimized = record.find(key::isMinimized);
  const bool isMinimized = minimized != nullptr && minimized->isBoolean() && *minimized->numberValue() != 0;
  return WindowServerRawRecord{
      {rect->x, rect->y, rect->width, rect->height}, *layerValue, std::move(visibility), isMinimized};
}

}  // namespace wayfern
