#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <gtk/gtk.h>

#include "app/conversation/attachment_values/conversation_attachment_selection_making.hpp"
#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"
#include "app/conversation/desktop_services/picker/x11_chooser_release_watch.hpp"
#include "app/conversation/desktop_services/picker/x11_picker_window_order.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "platform/desktop/gtk/gtk_window_chooser_listener.hpp"

namespace wayfern {

namespace {

using Result = ConversationAttachmentPickerResult;
using Kind = ConversationAttachmentPickerKind;

struct NativeRelease {
  void operator()(GtkFileChooserNative* chooser) const {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
    g_object_unref(chooser);
  }
};

Result failed(ConversationAttachmentPickerFailure failure) { return Result{Result::Failed{failure}}; }

// A window that shows a modal dialog of its own already cannot take another.
bool showsModalChild(GtkWindow* window) {
  GListModel* toplevels = gtk_window_get_toplevels();
  const guint count = g_list_model_get_n_items(toplevels);
  bool busy = false;
  for (guint index = 0; index < count && !busy; ++index) {
    auto* other = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    busy = other != window && gtk_window_get_transient_for(other) == window && gtk_window_get_modal(other) &&
           gtk_widget_get_visible(GTK_WIDGET(other));
    g_object_unref(other);
  }
  return busy;
}

bool isShown(GtkWindow* window) {
  if (!gtk_widget_get_visible(GTK_WIDGET(window))) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
}

void configure(GtkFileChooserNative* chooser, Kind kind) {
  auto* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, kind != Kind::browserUploadSingleFile);
  const char* mediaTypes = kind == Kind::images ? "image/*" : kind == Kind::audio ? "audio/*" : nullptr;
  if (mediaTypes) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, kind == Kind::images ? "Images" : "Audio");
    gtk_file_filter_add_mime_type(filter, mediaTypes);
    gtk_file_chooser_add_filter(files, filter);
    g_object_unref(filter);
  }
}

// A chosen link's target, as a file URL; the chooser gives the link itself.
std::string resolvedURL(GFile* file) {
  char* path = g_file_get_path(file);
  if (!path) {
    char* uri = g_file_get_uri(file);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
  }
  char resolved[PATH_MAX];
  GFile* target = g_file_new_for_path(::realpath(path, resolved) ? resolved : path);
  g_free(path);
  char* uri = g_file_get_uri(target);
  std::string text = uri;
  g_free(uri);
  g_object_unref(target);
  return text;
}

Result selectionResult(GtkFileChooserNative* chooser, Kind kind) {
  GListModel* chosen = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
  std::vector<ConversationAttachmentSelection> selections;
  bool usable = true;
  const guint count = g_list_model_get_n_items(chosen);
  for (guint index = 0; index < count && usable; ++index) {
    auto* file = G_FILE(g_list_model_get_item(chosen, index));
    auto selection = makeAttachmentSelection(resolvedURL(file), kind);
    g_object_unref(file);
    usable = selection.has_value() && selection->has_value();
    if (usable) selections.push_back(std::move(**selection));
  }
  g_object_unref(chosen);
  if (!usable) return failed(ConversationAttachmentPickerFailure::invalidSelection);
  return Result{Result::Selected{std::move(selections)}};
}

// The chooser's own window: the toplevel of its title that was not there before it was shown.
GtkWindow* chooserWindowAmong(const std::vector<GtkWindow*>& before) {
  GListModel* toplevels = gtk_window_get_toplevels();
  GtkWindow* found = nullptr;
  for (guint index = 0; index < g_list_model_get_n_items(toplevels) && !found; ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    const char* title = gtk_window_get_title(window);
    if (title && std::string_view(title) == MacOSConversationAttachmentPicker::kTitle && GTK_IS_FILE_CHOOSER(window) &&
        std::find(before.begin(), before.end(), window) == before.end()) {
      found = window;
    }
    g_object_unref(window);
  }
  return found;
}

std::vector<GtkWindow*> currentToplevels() {
  GListModel* toplevels = gtk_window_get_toplevels();
  std::vector<GtkWindow*> windows;
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    windows.push_back(window);
    g_object_unref(window);
  }
  return windows;
}

// Puts the chooser over the target once the window manager framed it (its outer size known), then
// orders the windows around the target. Gives up after two seconds: the chooser then stays where the
// window manager put it.
struct AttachedPlacement {
  static constexpr guint kCheckMilliseconds = 20;
  static constexpr int kChecks = 100;

  GtkWindow* panel;
  GtkWindow* source;
  MacOSConversationAttachmentPickerTargetPresentation presentation;
  double topLeftReferenceMaxY;
  int checksLeft = kChecks;

  static void start(GtkWindow* panel, GtkWindow* source,
                    const MacOSConversationAttachmentPickerTargetPresentation& presentation, double reference) {
    g_object_ref(panel);
    g_object_ref(source);
    g_timeout_add_full(G_PRIORITY_DEFAULT, kCheckMilliseconds, &AttachedPlacement::check,
                       new AttachedPlacement{panel, source, presentation, reference},
                       [](gpointer data) {
                         auto* placement = static_cast<AttachedPlacement*>(data);
                         g_object_unref(placement->panel);
                         g_object_unref(placement->source);
                         delete placement;
                       });
  }
  static gboolean check(gpointer data) {
    auto& placement = *static_cast<AttachedPlacement*>(data);
    if (!gtk_widget_get_visible(GTK_WIDGET(placement.panel)) || --placement.checksLeft < 0) return G_SOURCE_REMOVE;
    const auto size = isFramed(placement.panel) ? outerFrameSize(placement.panel) : std::nullopt;
    if (!size) return G_SOURCE_CONTINUE;
    moveOuterFrame(placement.panel, centeredPanelFrame(placement.presentation, size->x, size->y),
                   placement.topLeftReferenceMaxY);
    orderAroundTarget(placement.source, placement.presentation.windowID, placement.panel);
    return G_SOURCE_REMOVE;
  }
};

void onResponse(GtkNativeDialog*, int response, gpointer answer) {
  static_cast<foundation::OneShot<int>*>(answer)->resume(response);
}

// How long the window manager may take to let a hidden chooser go before the keyboard is asked for anyway.
constexpr std::chrono::seconds kChooserReleaseLimit{3};

// False when the pick's task was cancelled meanwhile.
boost::asio::awaitable<bool> chooserReleased(const std::string& displayName, std::uint32_t chooserWindow) {
  auto released = std::make_shared<foundation::OneShot<bool>>();
  const auto watch = X11ChooserReleaseWatch::start(displayName, chooserWindow, kChooserReleaseLimit,
                                                   [released] { released->resume(true); });
  try {
    co_return co_await released->wait();
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  co_return false;
}

}  // namespace

boost::asio::awaitable<ConversationAttachmentPickerResult> MacOSConversationAttachmentPicker::pick(
    ConversationAttachmentPickerKind kind, std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor) {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  if (state.cancelled() != boost::asio::cancellation_type::none) co_return Result{Result::Cancelled{}};
  const auto* gtkAnchor = dynamic_cast<const GtkConversationPickerAnchor*>(anchor.get());
  GtkWindow* source = gtkAnchor ? gtkAnchor->window() : nullptr;
  if (!source || !isShown(source)) co_return failed(ConversationAttachmentPickerFailure::presentationAnchorUnavailable);
  if (showsModalChild(source)) co_return failed(ConversationAttachmentPickerFailure::presentationWindowBusy);
  // A companion panel: over its target window, wherever that is now.
  std::optional<MacOSConversationAttachmentPickerTargetPresentation> presentation;
  if (isNonActivatingPanel(source)) {
    if (!options_.targetWindow || !options_.readTargetGeometry) {
      co_return failed(ConversationAttachmentPickerFailure::targetWindowUnavailable);
    }
    auto read = options_.readTargetGeometry(*options_.targetWindow);
    if (!read) co_return failed(ConversationAttachmentPickerFailure::targetWindowUnavailable);
    presentation = *read;
  }

  // The chooser makes its window when it is made: what was there before is not it.
  const auto before = presentation ? currentToplevels() : std::vector<GtkWindow*>{};
  std::unique_ptr<GtkFileChooserNative, NativeRelease> chooser(gtk_file_chooser_native_new(
      kTitle, presentation ? nullptr : source, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  configure(chooser.get(), kind);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), presentation ? FALSE : TRUE);
  auto answer = std::make_shared<foundation::OneShot<int>>();
  const gulong handler = g_signal_connect(chooser.get(), "response", G_CALLBACK(onResponse), answer.get());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
  std::uint32_t chooserWindow = 0;
  std::string chooserDisplay;
  if (presentation) {
    // Through the desktop portal there is no window of ours to place: the portal places it.
    if (GtkWindow* window = chooserWindowAmong(before)) {
      chooserWindow = x11WindowOf(window);
      chooserDisplay = gdk_display_get_name(gtk_widget_get_display(GTK_WIDGET(window)));
      const double reference = options_.topLeftReferenceMaxY ? options_.topLeftReferenceMaxY() : rootHeight(source);
      AttachedPlacement::start(window, source, *presentation, reference);
    }
    platform::tellGtkWindowChooserOpened(source);
  }

  int response = GTK_RESPONSE_CANCEL;
  bool cancelled = false;
  try {
    response = co_await answer->wait();
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
    cancelled = true;  // the pick's task was cancelled: the chooser closes as if dismissed
  }
  g_signal_handler_disconnect(chooser.get(), handler);
  if (cancelled) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser.get()));
  if (presentation) {
    // The panel above its target again at once, its presenter told once the window manager has let the
    // chooser go (the keyboard it takes back would go to the window manager's next window otherwise),
    // unless it went meanwhile.
    if (GtkWindow* stillThere = gtkAnchor->window(); stillThere && isShown(stillThere)) {
      orderAboveTarget(stillThere, presentation->windowID);
    }
    if (chooserWindow != 0) cancelled = !co_await chooserReleased(chooserDisplay, chooserWindow) || cancelled;
    if (GtkWindow* stillThere = gtkAnchor->window()) platform::tellGtkWindowChooserClosed(stillThere);
  }
  if (cancelled) co_return Result{Result::Cancelled{}};
  switch (response) {
    case GTK_RESPONSE_ACCEPT:
      co_return selectionResult(chooser.get(), kind);
    case GTK_RESPONSE_CANCEL:
    case GTK_RESPONSE_DELETE_EVENT:
      co_return Result{Result::Cancelled{}};
    default:
      co_return failed(ConversationAttachmentPickerFailure::presentationAborted);
  }
}

}  // namespace wayfern
