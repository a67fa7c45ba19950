#pragma once
// The two sizes of the settings card: the content's insets and the corner radius, in points.
namespace wayfern {

enum class SettingsCardStyle { compact, spacious };

struct SettingsCardInsets {
  int top = 0;
  int leading = 0;
  int bottom = 0;
  int trailing = 0;
  friend constexpr bool operator==(const SettingsCardInsets&, const SettingsCardInsets&) = default;
};

constexpr int settingsCardCornerRadius(SettingsCardStyle style) { return style == SettingsCardStyle::compact ? 16 : 24; }

constexpr SettingsCardInsets settingsCardContentInsets(SettingsCardStyle style) {
  return style == SettingsCardStyle::compact ? SettingsCardInsets{12, 16, 12, 16} : SettingsCardInsets{16, 16, 16, 16};
}

// The card's 1-point border is centred on the outline: half of it lies inside the fill.
inline constexpr int kSettingsCardBorderWidth = 1;

}  // namespace wayfern
