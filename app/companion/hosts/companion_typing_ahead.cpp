#include "app/companion/hosts/companion_typing_ahead.hpp"

#include <gtk/gtk.h>

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

namespace wayfern {
namespace {

std::string textOf(GtkWidget* field) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string kept = text != nullptr ? text : "";
  g_free(text);
  return kept;
}

void empty(GtkWidget* field) { gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(field)), "", 0); }

// Named as the entry that began the new task, in the panel's language.
std::string accessibleName(GtkWidget* field) {
  const auto locale = wayfernLocaleIdentifier(field);
  const auto language = locale ? wayfernLanguageFromLocaleIdentifier(*locale) : std::nullopt;
  return conversationWindowText("menuBar.newTask", language.value_or(WayfernLanguage::english));
}

// Out of the keyboard's and assistive technology's way while no new task is prepared.
void showTaking(GtkWidget* field, bool taking) {
  gtk_widget_set_can_focus(field, taking);
  gtk_accessible_update_state(GTK_ACCESSIBLE(field), GTK_ACCESSIBLE_STATE_HIDDEN, !taking, -1);
}

}  // namespace

CompanionTypingAhead::CompanionTypingAhead() {
  field_ = gtk_text_view_new();
  g_object_ref_sink(field_);
  gtk_widget_set_name(field_, "typing-ahead");
  // Drawn nowhere and never under the pointer: the pages above it show what there is to see.
  gtk_widget_set_opacity(field_, 0.0);
  gtk_widget_set_can_target(field_, FALSE);
  showTaking(field_, false);
  keys_ = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
  g_signal_connect(keys_, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) -> gboolean {
                     return static_cast<CompanionTypingAhead*>(self)->takeReturn(keyval, (state & GDK_SHIFT_MASK) != 0)
                                ? GDK_EVENT_STOP
                                : GDK_EVENT_PROPAGATE;
                   }),
                   this);
  gtk_widget_add_controller(field_, keys_);
}

CompanionTypingAhead::~CompanionTypingAhead() {
  g_signal_handlers_disconnect_by_data(keys_, this);
  g_object_unref(field_);
}

bool CompanionTypingAhead::takeReturn(unsigned keyval, bool shifted) {
  const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
  if (!enter || shifted) return false;
  if (std::string text = textOf(field_); !text.empty()) sent_.push_back(std::move(text));
  empty(field_);
  return true;
}

void CompanionTypingAhead::begin() {
  taking_ = true;
  sent_.clear();
  empty(field_);
  gtk_accessible_update_property(GTK_ACCESSIBLE(field_), GTK_ACCESSIBLE_PROPERTY_LABEL, accessibleName(field_).c_str(), -1);
  showTaking(field_, true);
  gtk_widget_grab_focus(field_);
}

void CompanionTypingAhead::end(CompanionConversationItem& item) {
  taking_ = false;
  const std::string unsent = textOf(field_);
  GtkRoot* root = gtk_widget_get_root(field_);
  const bool hadKeyboard = root != nullptr && gtk_root_get_focus(root) == field_;
  if (hadKeyboard || !sent_.empty() || !unsent.empty()) item.typeIntoComposer(sent_, unsent);
  sent_.clear();
  empty(field_);
  showTaking(field_, false);
}

}  // namespace wayfern
