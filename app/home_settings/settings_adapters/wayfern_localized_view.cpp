#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

#include <boost/asio/post.hpp>

#include "platform/main_loop/main_context.hpp"

namespace wayfern {
namespace {

// Object data of the wrapped tree's root: the preference as its case number plus one (so that none is
// NULL) and the locale code.
constexpr const char* kLanguagePreferenceKey = "wayfern-language-preference";
constexpr const char* kLocaleIdentifierKey = "wayfern-locale-identifier";
// Object data of a widget that follows the applied language: its callback.
constexpr const char* kLanguageListenerKey = "wayfern-language-listener";

// The nearest widget, from `widget` up, that a localized view wraps.
GtkWidget* localizedAncestor(GtkWidget* widget) {
  for (; widget; widget = gtk_widget_get_parent(widget)) {
    if (g_object_get_data(G_OBJECT(widget), kLanguagePreferenceKey)) return widget;
  }
  return nullptr;
}

// Tells every widget of the tree that follows the language; a callback may change the tree below it, so
// the children are read after it.
void tellLanguageListeners(GtkWidget* widget) {
  if (auto* listener = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(widget), kLanguageListenerKey))) {
    (*listener)();
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    tellLanguageListeners(child);
  }
}

}  // namespace

void onLocalizedLanguageApplied(GtkWidget* widget, std::function<void()> changed) {
  g_object_set_data_full(G_OBJECT(widget), kLanguageListenerKey, new std::function<void()>(std::move(changed)),
                         [](gpointer listener) { delete static_cast<std::function<void()>*>(listener); });
}

void setLayoutDirectionOfTree(GtkWidget* widget, WayfernLayoutDirection direction) {
  gtk_widget_set_direction(widget, direction == WayfernLayoutDirection::rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    setLayoutDirectionOfTree(child, direction);
  }
}

std::shared_ptr<WayfernLocalizedView> WayfernLocalizedView::create(std::shared_ptr<WayfernSettingsPresentationModel> settings,
                                                                   boost::asio::any_io_executor settingsExecutor,
                                                                   GtkWidget* content) {
  auto view = std::make_shared<WayfernLocalizedView>(ConstructionToken{}, content);
  boost::asio::post(settingsExecutor, [view = std::weak_ptr(view), settings = std::weak_ptr(settings)] {
    follow(view, settings);
  });
  return view;
}

WayfernLocalizedView::WayfernLocalizedView(ConstructionToken, GtkWidget* content)
    : content_(GTK_WIDGET(g_object_ref_sink(content))) {}

WayfernLocalizedView::~WayfernLocalizedView() { g_object_unref(content_); }

void WayfernLocalizedView::follow(std::weak_ptr<WayfernLocalizedView> view,
                                  std::weak_ptr<WayfernSettingsPresentationModel> settings) {
  // On the settings executor: the values are read there and applied on the main context.
  const auto push = [view, settings] {
    const auto model = settings.lock();
    if (!model) return;
    auto localization = WayfernLocalization::of(model->languagePreference(), model->effectiveLanguage());
    platform::runOnMainContext([view, localization = std::move(localization)] {
      if (const auto alive = view.lock()) alive->apply(localization);
    });
  };
  const auto model = settings.lock();
  if (!model) return;
  push();
  model->addChangeObserver([push](WayfernSettingsPresentationField field) {
    if (field == WayfernSettingsPresentationField::languagePreference ||
        field == WayfernSettingsPresentationField::effectiveLanguage) {
      push();
    }
  });
}

void WayfernLocalizedView::apply(const WayfernLocalization& localization) {
  if (localization_ == localization) return;
  localization_ = localization;
  g_object_set_data(G_OBJECT(content_), kLanguagePreferenceKey,
                    GINT_TO_POINTER(static_cast<int>(localization.languagePreference) + 1));
  g_object_set_data_full(G_OBJECT(content_), kLocaleIdentifierKey, g_strdup(localization.localeIdentifier.c_str()), g_free);
  setLayoutDirectionOfTree(content_, localization.layoutDirection);
  tellLanguageListeners(content_);
}

WayfernLanguagePreference wayfernLanguagePreference(GtkWidget* widget) {
  GtkWidget* localized = localizedAncestor(widget);
  if (!localized) return WayfernLanguagePreference::followSystem;
  return static_cast<WayfernLanguagePreference>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(localized), kLanguagePreferenceKey)) - 1);
}

std::optional<std::string> wayfernLocaleIdentifier(GtkWidget* widget) {
  GtkWidget* localized = localizedAncestor(widget);
  if (!localized) return std::nullopt;
  return std::string(static_cast<const char*>(g_object_get_data(G_OBJECT(localized), kLocaleIdentifierKey)));
}

}  // namespace wayfern
