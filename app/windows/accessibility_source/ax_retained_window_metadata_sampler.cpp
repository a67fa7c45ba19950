#include "app/windows/accessibility_source/ax_retained_window_metadata_sampler.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {
namespace {

using SamplerReason = RetainedAXMetadataReason;
using SamplerFailure = MacOSRetainedAXWindowMetadataFailure;

constexpr std::string_view kTitleAttribute = "AXTitle";
constexpr std::string_view kPositionAttribute = "AXPosition";
constexpr std::string_view kSizeAttribute = "AXSize";
constexpr std::string_view kURLAttributes[] = {"AXURL", "AXDocument"};

// Empty and oversized texts are refused; the rest is observed.
MacOSRetainedAXMetadataField<std::string> textField(std::string_view name, std::string text) {
  using Field = MacOSRetainedAXMetadataField<std::string>;
  if (text.empty()) return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueEmpty, name));
  if (text.size() > AXRetainedWindowMetadataSampler::kLongestTextBytes)
    return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueTooLarge, name));
  return Field::ofValue(std::move(text));
}

}  // namespace

AXRetainedWindowMetadataAccess retainedMetadataAccessOver(platform::AccessibilityClient& client,
                                                          platform::AccessibilityElement element,
                                                          WindowIdentity identity) {
  return {
      .setTimeout =
          [&client, element](float seconds) -> std::int32_t {
            auto set = client.setMessagingTimeout(element, seconds);
            return set ? 0 : platform::accessibilityStatus(set.error());
          },
      .validateIdentity =
          [&client, element, identity]() {
            return verifyElementIdentity(AXWindowIdentityReader(client), AXWindowIDReader(client), element, identity);
          },
      .readAttribute =
          [&client, element](std::string_view name) -> AXAttributeReading {
            auto value = client.copyAttributeValue(element, name);
            if (!value) return {platform::accessibilityStatus(value.error()), std::nullopt};
            return {0, std::move(*value)};
          },
  };
}

AXRetainedWindowMetadataSampler::AXRetainedWindowMetadataSampler(AXRetainedWindowMetadataAccess access,
                                                                 foundation::ContinuousClock::time_point deadline,
                                                                 const foundation::Clock& clock,
                                                                 std::function<bool()> cancelled)
    : access_(std::move(access)), deadline_(deadline), clock_(clock), cancelled_(std::move(cancelled)) {}

std::expected<void, SamplerFailure> AXRetainedWindowMetadataSampler::checkBudget() const {
  if (cancelled_()) return std::unexpected(SamplerFailure::of(SamplerReason::retainedMetadataReadCancelled));
  if (!(clock_.continuousNow() < deadline_))
    return std::unexpected(SamplerFailure::of(SamplerReason::retainedMetadataReadTimedOut));
  return {};
}

std::expected<void, SamplerFailure> AXRetainedWindowMetadataSampler::prepareRead() const {
  if (auto budget = checkBudget(); !budget) return budget;
  const std::chrono::duration<double> remaining = deadline_ - clock_.continuousNow();
  const double seconds =
      std::min(remaining.count(), std::chrono::duration<double>(kLongestReadTimeout).count());
  if (const std::int32_t code = access_.setTimeout(static_cast<float>(seconds)); code != 0) {
    return std::unexpected(SamplerFailure{SamplerReason::retainedMetadataTimeoutConfigurationFailed, {}, code, {}});
  }
  return checkBudget();
}

std::expected<void, SamplerFailure> AXRetainedWindowMetadataSampler::confirmIdentity() const {
  if (auto prepared = prepareRead(); !prepared) return prepared;
  if (auto same = access_.validateIdentity(); !same) {
    return std::unexpected(
        SamplerFailure{SamplerReason::retainedWindowIdentityUnavailable, {}, {}, std::move(same).error()});
  }
  return checkBudget();
}

std::expected<AXAttributeReading, SamplerFailure> AXRetainedWindowMetadataSampler::readWithinBudget(
    std::string_view name) const {
  if (auto prepared = prepareRead(); !prepared) return std::unexpected(std::move(prepared).error());
  AXAttributeReading reading = access_.readAttribute(name);
  if (auto budget = checkBudget(); !budget) return std::unexpected(std::move(budget).error());
  return reading;
}

AXRetainedWindowMetadataSampler::Read<std::string> AXRetainedWindowMetadataSampler::readText(
    std::string_view name) const {
  using Field = MacOSRetainedAXMetadataField<std::string>;
  auto reading = readWithinBudget(name);
  if (!reading) return std::unexpected(std::move(reading).error());
  if (reading->code != 0)
    return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeReadFailed, name, reading->code));
  const std::string* text = reading->value ? reading->value->as<std::string>() : nullptr;
  if (!text) return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueInvalid, name));
  return textField(name, *text);
}

AXRetainedWindowMetadataSampler::Read<RawWindowFrame> AXRetainedWindowMetadataSampler::readFrame() const {
  using Field = MacOSRetainedAXMetadataField<RawWindowFrame>;
  auto invalid = [](std::string_view name) {
    return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueInvalid, name));
  };
  auto position = readWithinBudget(kPositionAttribute);
  if (!position) return std::unexpected(std::move(position).error());
  if (position->code != 0)
    return Field::ofFailure(
        SamplerFailure::ofAttribute(SamplerReason::attributeReadFailed, kPositionAttribute, position->code));
  const auto* point = position->value ? position->value->as<platform::DesktopPoint>() : nullptr;
  if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) return invalid(kPositionAttribute);

  auto size = readWithinBudget(kSizeAttribute);
  if (!size) return std::unexpected(std::move(size).error());
  if (size->code != 0)
    return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeReadFailed, kSizeAttribute, size->code));
  const auto* extent = size->value ? size->value->as<platform::AccessibilitySize>() : nullptr;
  if (!extent || !std::isfinite(extent->width) || !std::isfinite(extent->height) || !(extent->width > 0) ||
      !(extent->height > 0)) {
    return invalid(kSizeAttribute);
  }
  return Field::ofValue(
      RawWindowFrame{{point->x, point->y, extent->width, extent->height}, WindowCoordinateSpace::accessibilityGlobalTopLeft});
}

AXRetainedWindowMetadataSampler::Read<std::string> AXRetainedWindowMetadataSampler::readURL() const {
  using Field = MacOSRetainedAXMetadataField<std::string>;
  constexpr std::int32_t kNoValue = platform::accessibilityStatus(platform::AccessibilityError::noValue);
  constexpr std::int32_t kUnsupported = platform::accessibilityStatus(platform::AccessibilityError::attributeUnsupported);
  std::optional<SamplerFailure> remembered;
  for (std::string_view name : kURLAttributes) {
    auto reading = readWithinBudget(name);
    if (!reading) return std::unexpected(std::move(reading).error());
    if (reading->code == kNoValue || reading->code == kUnsupported) {
      remembered = SamplerFailure::ofAttribute(SamplerReason::attributeReadFailed, name, reading->code);
      continue;
    }
    if (reading->code != 0)
      return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeReadFailed, name, reading->code));
    if (!reading->value) return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueInvalid, name));
    std::string text;
    if (const auto* url = reading->value->as<platform::AccessibilityURL>()) {
      text = url->text;
    } else if (const auto* plain = reading->value->as<std::string>()) {
      text = *plain;
    } else {
      return Field::ofFailure(SamplerFailure::ofAttribute(SamplerReason::attributeValueInvalid, name));
    }
    if (text.empty()) {
      remembered = SamplerFailure::ofAttribute(SamplerReason::attributeValueEmpty, name);
      continue;
    }
    return textField(name, std::move(text));
  }
  return Field::ofFailure(std::move(*remembered));
}

MacOSRetainedAXWindowMetadataResolution AXRetainedWindowMetadataSampler::sample(const foundation::Uuid& registrationID,
                                                                               WindowIdentity identity) const {
  using Resolution = MacOSRetainedAXWindowMetadataResolution;
  if (auto same = confirmIdentity(); !same) return Resolution::failed(std::move(same).error());

  auto title = readText(kTitleAttribute);
  if (!title) return Resolution::failed(std::move(title).error());
  auto frame = readFrame();
  if (!frame) return Resolution::failed(std::move(frame).error());
  auto url = readURL();
  if (!url) return Resolution::failed(std::move(url).error());

  if (auto same = confirmIdentity(); !same) return Resolution::failed(std::move(same).error());

  const auto changed = Resolution::failed(RetainedAXMetadataReason::retainedWindowMetadataChanged);
  auto secondTitle = readText(kTitleAttribute);
  if (!secondTitle) return Resolution::failed(std::move(secondTitle).error());
  if (*secondTitle != *title) return changed;
  auto secondFrame = readFrame();
  if (!secondFrame) return Resolution::failed(std::move(secondFrame).error());
  if (*secondFrame != *frame) return changed;
  auto secondURL = readURL();
  if (!secondURL) return Resolution::failed(std::move(secondURL).error());
  if (*secondURL != *url) return changed;

  if (auto same = confirmIdentity(); !same) return Resolution::failed(std::move(same).error());
  if (auto budget = checkBudget(); !budget) return Resolution::failed(std::move(budget).error());
  return Resolution{Resolution::available{MacOSRetainedAXWindowMetadata{
      registrationID, identity, std::chrono::system_clock::now(), std::move(*title), std::move(*frame), std::move(*url)}}};
}

}  // namespace wayfern
