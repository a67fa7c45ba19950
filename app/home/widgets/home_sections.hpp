#pragma once
// The sections of the home window's column, each built from its inputs and calling only its actions:
// the rounded card the sections sit in, the runtime warning banner, the permission card, the hero and
// the mascot picker card.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/shared_values/system_permission.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

enum class HomeSurfaceCardRole { standard, primaryContent };

// 700 wide, content at the leading edge with 16 around it.
GtkWidget* makeHomeSurfaceCard(HomeSurfaceCardRole role, GtkWidget* content);
// `message` is already resolved; no line limit.
GtkWidget* makeHomeRuntimeWarning(const std::string& message);

struct HomePermissionSection {
  SystemPermissionSnapshot snapshot;
  std::function<void()> requestAccessibility;
  std::function<void()> requestScreenCapture;
};
GtkWidget* makeHomePermissionSection(const HomePermissionSection& section, WayfernLanguage language);

struct HomeHeroView {
  std::string brandIconFile;  // the "HomeBrandIcon" asset; empty: none drawn
  bool isOpenEnabled = true;
  std::optional<std::string> shortcutTitle;  // the shortcut's home action title; none hides the hint
  std::function<void()> openWayfern;
  std::function<void()> openShortcutSettings;
  std::optional<std::string> openNotice;  // why the last Open showed no companion, under the button
};
GtkWidget* makeHomeHeroView(const HomeHeroView& hero, WayfernLanguage language);

// What the mascot picker shows and calls: the seven appearances of the home list by ID.
struct HomePetPickerSection {
  std::string assetDirectory;  // an appearance's image is "<ID>.png" in it
  std::vector<std::string> homeAppearanceList;
  std::string selection;
  bool isVisible = true;
  bool isSaving = false;
  bool isVisibilityHintVisible = false;
  std::function<void(const std::string& appearance)> select;
  std::function<void()> toggleVisibility;
  std::function<void()> openGallery;
  std::function<void(bool hovered)> visibilityHovered;
};
GtkWidget* makeHomePetPickerSection(const HomePetPickerSection& section, WayfernLanguage language);

// The order the gallery lists `n` appearances in with `columns` columns: full rows from the last to the
// first, each in catalog order, then the partial row. Indices into the catalog.
std::vector<std::size_t> homeMascotGalleryOrder(std::size_t count, std::size_t columns);

}  // namespace wayfern
