#include "app/windows/on_screen_order/on_screen_window_list_decoding.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace wayfern {

namespace {

using OnScreenField = OnScreenWindowRecordField;
using OnScreenFailure = OnScreenWindowOrderingFailure;
using platform::RecordValue;

// The record of one window at `index` of the list, read one field at a time.
class OnScreenRecordReader {
 public:
  OnScreenRecordReader(const RecordValue& record, int index) : record_(record), index_(index) {}

  // A number that is not a Boolean and has no fraction: a window number or a process id.
  std::expected<std::int64_t, OnScreenFailure> identityNumber(OnScreenField field, std::string_view key) const {
    auto value = member(field, key);
    if (!value) return std::unexpected(std::move(value).error());
    const RecordValue& number = **value;
    if (!number.isNumber() || number.isBoolean()) return invalid(field);
    const auto integer = number.integerValue();
    // The number must equal its own 64-bit integer value.
    if (!integer || static_cast<double>(*integer) != *number.numberValue()) return invalid(field);
    return *integer;
  }

  std::expected<GeometryRect, OnScreenFailure> bounds() const {
    auto value = member(OnScreenField::bounds, platform::window_record_key::bounds);
    if (!value) return std::unexpected(std::move(value).error());
    const auto rect = platform::rectFromBoundsRecord(**value);
    if (!rect) return invalid(OnScreenField::bounds);
    for (const double component : {rect->x, rect->y, rect->width, rect->height}) {
      if (!std::isfinite(component)) return std::unexpected(OnScreenFailure::nonFiniteBounds{index_});
    }
    return GeometryRect{rect->x, rect->y, rect->width, rect->height};
  }

  // Any number object, Booleans included, as a double.
  std::expected<double, OnScreenFailure> number(OnScreenField field, std::string_view key) const {
    auto value = member(field, key);
    if (!value) return std::unexpected(std::move(value).error());
    const auto number = (*value)->numberValue();
    if (!number) return invalid(field);
    return *number;
  }

  // Any number object, Booleans included, as an integer (a fraction is dropped).
  std::expected<int, OnScreenFailure> integer(OnScreenField field, std::string_view key) const {
    auto value = member(field, key);
    if (!value) return std::unexpected(std::move(value).error());
    const auto integer = (*value)->integerValue();
    // The window server's layers are 32-bit; a wider value is no layer it could give.
    if (!integer || *integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max()) {
      return invalid(field);
    }
    return static_cast<int>(*integer);
  }

  // Only a Boolean: the numbers 0 and 1 are refused.
  std::expected<bool, OnScreenFailure> flag(OnScreenField field, std::string_view key) const {
    auto value = member(field, key);
    if (!value) return std::unexpected(std::move(value).error());
    if (!(*value)->isBoolean()) return invalid(field);
    return *(*value)->numberValue() != 0;
  }

 private:
  std::expected<const RecordValue*, OnScreenFailure> member(OnScreenField field, std::string_view key) const {
    const RecordValue* value = record_.find(key);
    if (value == nullptr) return std::unexpected(OnScreenFailure::fieldMissing{index_, field});
    return value;
  }
  std::unexpected<OnScreenFailure> invalid(OnScreenField field) const {
    return std::unexpected(OnScreenFailure(OnScreenFailure::fieldInvalid{index_, field}));
  }

  const RecordValue& record_;
  int index_;
};

std::expected<OnScreenWindowCandidate, OnScreenFailure> decodeOnScreenRecord(const RecordValue& record, int index) {
  namespace key = platform::window_record_key;
  if (record.dictionaryValue() == nullptr) return std::unexpected(OnScreenFailure::recordPayloadInvalid{index});
  const OnScreenRecordReader reader(record, index);
  const auto windowID = reader.identityNumber(OnScreenField::windowID, key::windowNumber);
  if (!windowID) return std::unexpected(windowID.error());
  if (*windowID < 1 || *windowID > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(OnScreenFailure::invalidWindowID{index, *windowID});
  }
  const auto processID = reader.identityNumber(OnScreenField::ownerProcessID, key::ownerPID);
  if (!processID) return std::unexpected(processID.error());
  if (*processID < 1 || *processID > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(OnScreenFailure::invalidProcessID{index, *processID});
  }
  const auto bounds = reader.bounds();
  if (!bounds) return std::unexpected(bounds.error());
  const auto alpha = reader.number(OnScreenField::alpha, key::alpha);
  if (!alpha) return std::unexpected(alpha.error());
  if (!std::isfinite(*alpha)) return std::unexpected(OnScreenFailure::nonFiniteAlpha{index});
  if (*alpha < 0 || *alpha > 1) return std::unexpected(OnScreenFailure::alphaOutOfRange{index, *alpha});
  const auto layer = reader.integer(OnScreenField::layer, key::layer);
  if (!layer) return std::unexpected(layer.error());
  const auto isOnScreen = reader.flag(OnScreenField::isOnScreen, key::isOnScreen);
  if (!isOnScreen) return std::unexpected(isOnScreen.error());
  return OnScreenWindowCandidate{
      .identity = {static_cast<std::uint32_t>(*windowID), static_cast<std::int32_t>(*processID)},
      .orderIndex = index,
      .frame = {*bounds, WindowCoordinateSpace::windowServerGlobalTopLeft},
      .layer = *layer,
      .isOnScreen = *isOnScreen,
      .alpha = *alpha,
  };
}

}  // namespace

std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> decodeOnScreenWindowList(
    const std::optional<platform::WindowRecordList>& list, WindowEvidence evidence) {
  if (!list) return std::unexpected(OnScreenFailure::queryUnavailable{});
  OnScreenWindowOrderSnapshot snapshot{{}, std::move(evidence)};
  snapshot.candidates.reserve(list->size());
  std::unordered_map<WindowIdentity, int> firstIndexOf;
  for (std::size_t position = 0; position < list->size(); ++position) {
    const int index = static_cast<int>(position);
    auto candidate = decodeOnScreenRecord((*list)[position], index);
    if (!candidate) return std::unexpected(std::move(candidate).error());
    const auto [first, inserted] = firstIndexOf.try_emplace(candidate->identity, index);
    if (!inserted) {
      return std::unexpected(OnScreenFailure::duplicateIdentity{candidate->identity, first->second, index});
    }
    snapshot.candidates.push_back(*candidate);
  }
  return snapshot;
}

}  // namespace wayfern
