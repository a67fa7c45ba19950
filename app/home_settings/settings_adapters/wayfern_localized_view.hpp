#pragma once
// WayfernLocalizedView: gives a GTK view tree the interface language chosen in the settings. The tree
// carries the person's language preference and the locale of the effective language (read by
// `wayfernLanguagePreference` and `wayfernLocaleIdentifier` from any widget inside it), and is laid out
// right to left for Arabic and Hebrew, left to right otherwise; each change of the preference or the
// effective language is applied at once. Created and used on the GLib main context; the settings
// presentation model is read on its own executor.
#include <gtk/gtk.h>

#include <boost/asio/any_io_executor.hpp>

#include <functional>

#include <memory>
#include <optional>
#include <string>

#include "app/home_settings/settings_adapters/wayfern_localization.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

namespace wayfern {

class WayfernLocalizedView final : public std::enable_shared_from_this<WayfernLocalizedView> {
  struct ConstructionToken {};

 public:
  // `content`: the wrapped tree, which the view holds a reference to. Widgets added to it later are
  // laid out in its direction from the next change on.
  static std::shared_ptr<WayfernLocalizedView> create(std::shared_ptr<WayfernSettingsPresentationModel> settings,
                                                      boost::asio::any_io_executor settingsExecutor, GtkWidget* content);
  WayfernLocalizedView(ConstructionToken, GtkWidget* content);
  ~WayfernLocalizedView();
  WayfernLocalizedView(const WayfernLocalizedView&) = delete;
  WayfernLocalizedView& operator=(const WayfernLocalizedView&) = delete;

  GtkWidget* widget() const { return content_; }
  // What is applied; none until the settings were first read.
  const std::optional<WayfernLocalization>& localization() const { return localization_; }

 private:
  static void follow(std::weak_ptr<WayfernLocalizedView> view, std::weak_ptr<WayfernSettingsPresentationModel> settings);
  void apply(const WayfernLocalization& localization);

  GtkWidget* content_;
  std::optional<WayfernLocalization> localization_;
};

// Lays `widget` and everything in it out in the direction (GTK gives a widget without one of its own
// the default direction, not its parent's).
void setLayoutDirectionOfTree(GtkWidget* widget, WayfernLayoutDirection direction);

// Calls `changed` each time the localized view around `widget` applies a language, whether or not the
// direction changes with it (Arabic to Hebrew keeps it). One per widget; it goes with the widget.
void onLocalizedLanguageApplied(GtkWidget* widget, std::function<void()> changed);

// The language preference of the nearest enclosing localized view; `followSystem` outside any.
WayfernLanguagePreference wayfernLanguagePreference(GtkWidget* widget);
// The locale code of the nearest enclosing localized view; none outside any.
std::optional<std::string> wayfernLocaleIdentifier(GtkWidget* widget);

}  // namespace wayfern
