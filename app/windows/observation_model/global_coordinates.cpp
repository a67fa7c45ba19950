#include "app/windows/observation_model/global_coordinates.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace wayfern {

double GeometryRect::minX() const { return std::min(x, x + width); }
double GeometryRect::maxX() const { return std::max(x, x + width); }
double GeometryRect::minY() const { return std::min(y, y + height); }
double GeometryRect::maxY() const { return std::max(y, y + height); }
double GeometryRect::standardizedWidth() const { return std::fabs(width); }
double GeometryRect::standardizedHeight() const { return std::fabs(height); }

bool GeometryRect::containsPoint(GeometryPoint point) const {
  return minX() <= point.x && point.x < maxX() && minY() <= point.y && point.y < maxY();
}

bool GeometryRect::containsRect(const GeometryRect& other) const {
  return minX() <= other.minX() && other.maxX() <= maxX() && minY() <= other.minY() && other.maxY() <= maxY();
}

double GeometryRect::intersectionArea(const GeometryRect& other) const {
  const double overlapWidth = std::min(maxX(), other.maxX()) - std::max(minX(), other.minX());
  const double overlapHeight = std::min(maxY(), other.maxY()) - std::max(minY(), other.minY());
  if (!(overlapWidth > 0) || !(overlapHeight > 0)) return 0;
  return overlapWidth * overlapHeight;
}

std::optional<GeometryRect> GeometryRect::intersection(const GeometryRect& other) const {
  const auto hasNaN = [](const GeometryRect& r) {
    return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height);
  };
  if (hasNaN(*this) || hasNaN(other)) return std::nullopt;
  const double left = std::max(minX(), other.minX());
  const double right = std::min(maxX(), other.maxX());
  const double bottom = std::max(minY(), other.minY());
  const double top = std::min(maxY(), other.maxY());
  if (left > right || bottom > top) return std::nullopt;
  return GeometryRect{left, bottom, right - left, top - bottom};
}

GeometryRect GeometryRect::integral() const {
  const double left = std::floor(minX());
  const double bottom = std::floor(minY());
  return {left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom};
}

GeometryPoint GeometryRect::topRightAnchor() const {
  return {maxX() - std::min(standardizedWidth() * 0.5, 1.0), maxY() - std::min(standardizedHeight() * 0.5, 1.0)};
}

namespace {

foundation::Json coordinatePairJSON(double first, double second) {
  return foundation::Json(foundation::JsonArray{foundation::Json(first), foundation::Json(second)});
}

foundation::Decoded<std::pair<double, double>> decodeCoordinatePair(const foundation::Json& json) {
  FOUNDATION_TRY(values, foundation::decodeJSON<std::vector<double>>(json));
  if (values.size() != 2) {
    return std::unexpected(
        foundation::dataCorrupted("Expected two numbers but found " + std::to_string(values.size()) + "."));
  }
  return std::pair(values[0], values[1]);
}

}  // namespace

foundation::Json toJSON(const AppKitGlobalRect& rect) {
  const GeometryRect& r = rect.rawValue;
  foundation::JsonArray pairs{coordinatePairJSON(r.x, r.y), coordinatePairJSON(r.width, r.height)};
  return foundation::JsonObjectWriter().set("rawValue", foundation::Json(std::move(pairs))).done();
}

foundation::Decoded<AppKitGlobalRect> fromJSON(const foundation::Json& json, foundation::JsonTag<AppKitGlobalRect>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(pairs, reader.required<std::vector<foundation::Json>>("rawValue"));
  if (pairs.size() != 2) {
    return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Expected an origin and a size but found " +
                                                                           std::to_string(pairs.size()) + " values."),
                                                 "rawValue"));
  }
  auto origin = decodeCoordinatePair(pairs[0]);
  if (!origin)
    return std::unexpected(foundation::insideKey(foundation::insideKey(std::move(origin).error(), "0"), "rawValue"));
  auto size = decodeCoordinatePair(pairs[1]);
  if (!size)
    return std::unexpected(foundation::insideKey(foundation::insideKey(std::move(size).error(), "1"), "rawValue"));
  return AppKitGlobalRect{{origin->first, origin->second, size->first, size->second}};
}

foundation::Json toJSON(const AppKitGlobalPoint& point) {
  return foundation::JsonObjectWriter().set("rawValue", coordinatePairJSON(point.rawValue.x, point.rawValue.y)).done();
}

foundation::Decoded<AppKitGlobalPoint> fromJSON(const foundation::Json& json, foundation::JsonTag<AppKitGlobalPoint>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(pair, reader.required<foundation::Json>("rawValue"));
  auto coordinates = decodeCoordinatePair(pair);
  if (!coordinates) return std::unexpected(foundation::insideKey(std::move(coordinates).error(), "rawValue"));
  return AppKitGlobalPoint{{coordinates->first, coordinates->second}};
}

}  // namespace wayfern
