#include "app/windows/observation_model/on_screen_window_order.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace wayfern {

namespace {

using Field = OnScreenWindowRecordField;
using Failure = OnScreenWindowOrderingFailure;

// A number read as a double, whatever kind of JSON number holds it; booleans are not numbers.
std::optional<double> recordNumber(const foundation::Json& value) {
  if (const double* number = value.ifNumber()) return *number;
  if (const std::int64_t* integer = value.ifInteger()) return static_cast<double>(*integer);
  if (const std::uint64_t* unsignedInteger = value.ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  return std::nullopt;
}

// An integral number that fits 64 signed bits.
std::optional<std::int64_t> recordInteger(const foundation::Json& value) {
  if (const std::int64_t* integer = value.ifInteger()) return *integer;
  if (const std::uint64_t* unsignedInteger = value.ifUnsignedInteger()) {
    if (*unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*unsignedInteger);
  }
  if (const double* number = value.ifNumber()) {
    if (std::isfinite(*number) && std::trunc(*number) == *number && std::fabs(*number) < 9.2e18) {
      return static_cast<std::int64_t>(*number);
    }
  }
  return std::nullopt;
}

class RecordReader {
 public:
  RecordReader(const foundation::JsonObject& record, int index) : record_(record), index_(index) {}

  std::expected<const foundation::Json*, Failure> field(Field field) const {
    const auto found = record_.find(std::string(foundation::caseName(field)));
    if (found == record_.end()) return std::unexpected(Failure::fieldMissing{index_, field});
    return &found->second;
  }

  std::expected<std::int64_t, Failure> integer(Field name) const {
    auto value = field(name);
    if (!value) return std::unexpected(std::move(value).error());
    auto integer = recordInteger(**value);
    if (!integer) return std::unexpected(Failure::fieldInvalid{index_, name});
    return *integer;
  }

  std::expected<double, Failure> number(Field name) const {
    auto value = field(name);
    if (!value) return std::unexpected(std::move(value).error());
    auto number = recordNumber(**value);
    if (!number) return std::unexpected(Failure::fieldInvalid{index_, name});
    return *number;
  }

  std::expected<GeometryRect, Failure> bounds() const {
    auto value = field(Field::bounds);
    if (!value) return std::unexpected(std::move(value).error());
    const foundation::JsonObject* object = (*value)->ifObject();
    if (!object) return std::unexpected(Failure::fieldInvalid{index_, Field::bounds});
    double components[4];
    const char* keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
      const auto found = object->find(keys[i]);
      std::optional<double> number = found == object->end() ? std::nullopt : recordNumber(found->second);
      if (!number) return std::unexpected(Failure::fieldInvalid{index_, Field::bounds});
      components[i] = *number;
    }
    for (const double component : components) {
      if (!std::isfinite(component)) return std::unexpected(Failure::nonFiniteBounds{index_});
    }
    return GeometryRect{components[0], components[1], components[2], components[3]};
  }

  std::expected<bool, Failure> flag(Field name) const {
    auto value = field(name);
    if (!value) return std::unexpected(std::move(value).error());
    const bool* flag = (*value)->ifBool();
    if (!flag) return std::unexpected(Failure::fieldInvalid{index_, name});
    return *flag;
  }

 private:
  const foundation::JsonObject& record_;
  int index_;
};

std::expected<OnScreenWindowCandidate, Failure> readRecord(const foundation::Json& json, int index) {
  const foundation::JsonObject* record = json.ifObject();
  if (!record) return std::unexpected(Failure::recordPayloadInvalid{index});
  const RecordReader reader(*record, index);
  auto windowID = reader.integer(Field::windowID);
  if (!windowID) return std::unexpected(std::move(windowID).error());
  if (*windowID < 1 || *windowID > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(Failure::invalidWindowID{index, *windowID});
  }
  auto processID = reader.integer(Field::ownerProcessID);
  if (!processID) return std::unexpected(std::move(processID).error());
  if (*processID < 1 || *processID > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(Failure::invalidProcessID{index, *processID});
  }
  auto bounds = reader.bounds();
  if (!bounds) return std::unexpected(std::move(bounds).error());
  auto alpha = reader.number(Field::alpha);
  if (!alpha) return std::unexpected(std::move(alpha).error());
  if (!std::isfinite(*alpha)) return std::unexpected(Failure::nonFiniteAlpha{index});
  if (*alpha < 0 || *alpha > 1) return std::unexpected(Failure::alphaOutOfRange{index, *alpha});
  auto layer = reader.integer(Field::layer);
  if (!layer) return std::unexpected(std::move(layer).error());
  if (*layer < std::numeric_limits<int>::min() || *layer > std::numeric_limits<int>::max()) {
    return std::unexpected(Failure::fieldInvalid{index, Field::layer});
  }
  auto isOnScreen = reader.flag(Field::isOnScreen);
  if (!isOnScreen) return std::unexpected(std::move(isOnScreen).error());
  return OnScreenWindowCandidate{
      .identity = {static_cast<std::uint32_t>(*windowID), static_cast<std::int32_t>(*processID)},
      .orderIndex = index,
      .frame = {*bounds, WindowCoordinateSpace::windowServerGlobalTopLeft},
      .layer = static_cast<int>(*layer),
      .isOnScreen = *isOnScreen,
      .alpha = *alpha,
  };
}

}  // namespace

std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> readOnScreenWindowOrder(
    const foundation::Json& answer, WindowEvidence evidence) {
  if (answer.isNull()) return std::unexpected(Failure::queryUnavailable{});
  const foundation::JsonArray* records = answer.ifArray();
  if (!records) return std::unexpected(Failure::resultPayloadInvalid{});
  OnScreenWindowOrderSnapshot snapshot{{}, std::move(evidence)};
  std::unordered_map<WindowIdentity, int> firstIndexOf;
  for (std::size_t position = 0; position < records->size(); ++position) {
    const int index = static_cast<int>(position);
    auto candidate = readRecord((*records)[position], index);
    if (!candidate) return std::unexpected(std::move(candidate).error());
    const auto [first, inserted] = firstIndexOf.try_emplace(candidate->identity, index);
    if (!inserted) return std::unexpected(Failure::duplicateIdentity{candidate->identity, first->second, index});
    snapshot.candidates.push_back(*candidate);
  }
  return snapshot;
}

}  // namespace wayfern
