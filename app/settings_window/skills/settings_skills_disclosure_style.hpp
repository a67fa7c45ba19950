#pragma once
// SettingsSkillsDisclosureStyle: how the skills card draws its disclosure group. A header spanning the
// width, at least 28 high and clickable all over (the widget named "settingsSkillsDisclosureToggle"),
// holds the chevron ("chevron.down" expanded, "chevron.right" collapsed, hidden from accessibility),
// the group's label and flexible space; below it, only while expanded, the group's content. The group
// keeps its expansion in its widgets and starts collapsed. Main thread.
typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsSkillsDisclosureStyle {
  // The group of `label` over `content`, both taken over; collapsed.
  static GtkWidget* make(GtkWidget* label, GtkWidget* content);
  // The header button of a group `make` built, its chevron and whether it is expanded.
  static GtkWidget* toggle(GtkWidget* group);
  static GtkWidget* chevron(GtkWidget* group);
  static bool isExpanded(GtkWidget* group);

  // The theme icon of the chevron's symbol, "chevron.down" or "chevron.right".
  static const char* chevronIcon(bool expanded);

  static constexpr const char* toggleName = "settingsSkillsDisclosureToggle";
  static constexpr int minimumHeaderHeight = 28;
  static constexpr int chevronSize = 11;
  static constexpr int headerSpacing = 8;
};

}  // namespace wayfern
