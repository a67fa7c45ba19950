#include "platform/desktop/record_value.hpp"

#include <cmath>
#include <limits>

namespace platform {

RecordValue RecordValue::integer(std::int64_t value) { return RecordValue(Payload(std::in_place_index<0>, value)); }
RecordValue RecordValue::real(double value) { return RecordValue(Payload(std::in_place_index<1>, value)); }
RecordValue RecordValue::boolean(bool value) { return RecordValue(Payload(std::in_place_index<2>, value)); }
RecordValue RecordValue::text(std::string value) {
  return RecordValue(Payload(std::in_place_index<3>, std::move(value)));
}
RecordValue RecordValue::dictionary(Dictionary entries) {
  return RecordValue(Payload(std::in_place_index<4>, std::move(entries)));
}

RecordValue RecordValue::array(Array values) { return RecordValue(Payload(std::in_place_index<5>, std::move(values))); }

RecordValue::Kind RecordValue::kind() const { return static_cast<Kind>(payload_.index()); }

std::optional<double> RecordValue::numberValue() const {
  switch (kind()) {
    case Kind::integer: return static_cast<double>(std::get<0>(payload_));
    case Kind::real: return std::get<1>(payload_);
    case Kind::boolean: return std::get<2>(payload_) ? 1.0 : 0.0;
    case Kind::text:
    case Kind::dictionary:
    case Kind::array: break;
  }
  return std::nullopt;
}

std::optional<std::int64_t> RecordValue::integerValue() const {
  switch (kind()) {
    case Kind::integer: return std::get<0>(payload_);
    case Kind::boolean: return std::get<2>(payload_) ? 1 : 0;
    case Kind::real: {
      const double value = std::trunc(std::get<1>(payload_));
      // 2^63 itself is out of range; every double below it converts exactly.
      if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
      return static_cast<std::int64_t>(value);
    }
    case Kind::text:
    case Kind::dictionary:
    case Kind::array: break;
  }
  return std::nullopt;
}

std::optional<std::int64_t> RecordValue::exactInteger() const {
  if (kind() == Kind::integer) return std::get<0>(payload_);
  if (kind() != Kind::real) return std::nullopt;
  const double value = std::get<1>(payload_);
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  return integerValue();
}

const std::string* RecordValue::textValue() const { return std::get_if<3>(&payload_); }
const RecordValue::Dictionary* RecordValue::dictionaryValue() const { return std::get_if<4>(&payload_); }
const RecordValue::Array* RecordValue::arrayValue() const { return std::get_if<5>(&payload_); }

const RecordValue* RecordValue::find(std::string_view key) const {
  const auto* entries = dictionaryValue();
  if (entries == nullptr) return nullptr;
  for (const auto& [name, value] : *entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<std::int64_t> exactIntegerWithin(const RecordValue* value, std::int64_t minimum, std::int64_t maximum) {
  const auto integer = value != nullptr ? value->exactInteger() : std::nullopt;
  if (!integer || *integer < minimum || *integer > maximum) return std::nullopt;
  return integer;
}

RecordValue boundsRecord(const DesktopRect& bounds) {
  return RecordValue::dictionary({{std::string(window_record_key::boundsX), RecordValue::real(bounds.x)},
                                  {std::string(window_record_key::boundsY), RecordValue::real(bounds.y)},
                                  {std::string(window_record_key::boundsWidth), RecordValue::real(bounds.width)},
                                  {std::string(window_record_key::boundsHeight), RecordValue::real(bounds.height)}});
}

std::optional<DesktopRect> rectFromBoundsRecord(const RecordValue& value) {
  const auto member = [&](std::string_view key) -> std::optional<double> {
    const auto* found = value.find(key);
    return found == nullptr ? std::nullopt : found->numberValue();
  };
  const auto x = member(window_record_key::boundsX);
  const auto y = member(window_record_key::boundsY);
  const auto width = member(window_record_key::boundsWidth);
  const auto height = member(window_record_key::boundsHeight);
  if (!x || !y || !width || !height) return std::nullopt;
  return DesktopRect{*x, *y, *width, *height};
}

}  // namespace platform
