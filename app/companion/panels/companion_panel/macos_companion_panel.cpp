#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <utility>

#include <glib-unix.h>

#include "app/companion/panels/companion_panel/companion_hosting_widget.hpp"
#include "app/companion/panels/companion_panel/companion_panel_pointer_passthrough.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kReadDeadline{1000};

}  // namespace

// The panel's content view: it clips its one hosted view (the chrome) to the window and places it at
// the logical content frame, so that the part of the content on the display shows where it belongs.
class MacOSCompanionPanel::Viewport final : public CompanionHostingWidgetDelegate {
 public:
  Viewport() : widget_(makeCompanionHostingWidget("companion-viewport", this)) {}
  ~Viewport() override {
    clearCompanionHostingDelegate(widget_);
    g_object_unref(widget_);
  }

  GtkWidget* widget() const { return widget_; }
  void host(MacOSCompanionPanelChrome& chrome) {
    chrome_ = &chrome;
    gtk_widget_set_parent(chrome.widget(), widget_);
  }
  // Top-left coordinates of the window; none: the hosted view fills it.
  void setLogicalContentFrame(std::optional<GeometryRect> frame) {
    if (frame == logicalContentFrame_) return;
    logicalContentFrame_ = frame;
    gtk_widget_queue_allocate(widget_);
  }
  const std::optional<GeometryRect>& logicalContentFrame() const { return logicalContentFrame_; }

  // The chrome's body as an A8 mask of the window's pixels.
  cairo_surface_t* opaquePixels(int width, int height, double scale) const {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (chrome_ == nullptr) return image;
    cairo_t* cairo = cairo_create(image);
    cairo_scale(cairo, scale, scale);
    graphene_point_t origin{0, 0};
    graphene_point_t placed{0, 0};
    if (gtk_widget_compute_point(chrome_->widget(), widget_, &origin, &placed)) cairo_translate(cairo, placed.x, placed.y);
    chrome_->fillOpaqueShape(cairo);
    cairo_destroy(cairo);
    return image;
  }

 private:
  void allocate(int width, int height) override {
    if (chrome_ == nullptr) return;
    GtkWidget* hosted = chrome_->widget();
    const GeometryRect frame = logicalContentFrame_.value_or(GeometryRect{0, 0, double(width), double(height)});
    int minimum = 0, natural = 0;
    gtk_widget_measure(hosted, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    gtk_widget_measure(hosted, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
    const GtkAllocation allocation{int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
                                   int(std::lround(frame.height))};
    gtk_widget_size_allocate(hosted, &allocation, -1);
  }
  void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) override {
    if (chrome_ == nullptr) return;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(gtk_widget_get_width(widget)), float(gtk_widget_get_height(widget)));
    gtk_snapshot_push_clip(snapshot, &bounds);
    gtk_widget_snapshot_child(widget, chrome_->widget(), snapshot);
    gtk_snapshot_pop(snapshot);
  }
  bool contains(double, double) override { return true; }

  GtkWidget* widget_;
  MacOSCompanionPanelChrome* chrome_ = nullptr;
  std::optional<GeometryRect> logicalContentFrame_;
};

// A connection of the panel's own to the X server for its keyboard focus and the pointer's place, apart
// from GTK's, so that waiting for a focus change never takes an event GTK needs.
struct MacOSCompanionPanel::FocusWatch {
  std::unique_ptr<platform::XcbConnection> connection;
  unsigned int watch = 0;
  // A key request of the panel's own that the server had not answered when the wait ended: the next
  // focus the panel gains is its answer, reported only when the request was not a suppressed one.
  bool ownRequestPending = false;
  bool ownRequestSuppressed = false;
  bool isKey = false;  // the X server last reported the keyboard on the panel
  ~FocusWatch() {
    if (watch != 0) g_source_remove(watch);
  }
};

std::expected<std::unique_ptr<MacOSCompanionPanel>, std::string> MacOSCompanionPanel::create(
    MacOSCompanionPanelConfiguration configuration) {
  auto appearance = std::make_shared<MacOSCompanionPanelAppearance>();
  auto viewport = std::make_unique<Viewport>();
  Viewport* content = viewport.get();
  // Level 0: the orderer puts it directly above its target.
  auto window = OwnedPanel::create({OwnedPanelLevel::normal, configuration.contentRect, viewport->widget(),
                                    configuration.topLeftReferenceMaxY, configuration.registry, OwnedPanelKind::companion,
                                    [content](int width, int height, double scale) {
                                      return content->opaquePixels(width, height, scale);
                                    }});
  if (!window) return std::unexpected(std::move(window).error());
  GdkDisplay* display = gdk_display_get_default();
  auto connection = platform::XcbConnection::open(gdk_display_get_name(display));
  if (!connection) {
    return std::unexpected("cannot connect to the X server for the companion panel's focus: " + connection.error().describe());
  }
  std::unique_ptr<MacOSCompanionPanel> panel(
      new MacOSCompanionPanel(std::move(*window), std::move(viewport), std::move(appearance), configuration.passthroughInsets));
  MacOSCompanionPanel* self = panel.get();
  self->frame_ = self->window_->placedFrame(configuration.contentRect);
  self->focus_ = std::make_unique<FocusWatch>();
  self->focus_->connection = std::move(*connection);
  const std::uint32_t focusEvents = XCB_EVENT_MASK_FOCUS_CHANGE;
  xcb_change_window_attributes(self->focus_->connection->raw(), self->window_->windowID(), XCB_CW_EVENT_MASK, &focusEvents);
  self->focus_->connection->flush();
  self->focus_->watch = g_unix_fd_add(
      self->focus_->connection->descriptor(), G_IO_IN,
      +[](int, GIOCondition, gpointer owner) -> gboolean {
        static_cast<MacOSCompanionPanel*>(owner)->handleFocusEvents();
        return G_SOURCE_CONTINUE;
      },
      self);

  self->chrome_ = std::make_unique<MacOSCompanionPanelChrome>(
      configuration.chrome, self->appearance_, std::move(configuration.chromeInteractionHandler), *configuration.metrics,
      [self] { return self->pointerLocation(); }, [self] { return self->attachmentFrame(); });
  self->viewport_->host(*self->chrome_);

  // Seen first and never claimed: the body's own controls still get the press.
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect_swapped(click, "pressed", G_CALLBACK(+[](MacOSCompanionPanel* owner) { owner->pressed(); }), self);
  gtk_widget_add_controller(GTK_WIDGET(self->window_->window()), GTK_EVENT_CONTROLLER(click));
  self->updatePassthrough();
  return panel;
}

MacOSCompanionPanel::MacOSCompanionPanel(std::unique_ptr<OwnedPanel> window, std::unique_ptr<Viewport> viewport,
                                         std::shared_ptr<MacOSCompanionPanelAppearance> appearance,
                                         CompanionPanelShadowInsets insets)
    : window_(std::move(window)), viewport_(std::move(viewport)), appearance_(std::move(appearance)), insets_(insets) {}

MacOSCompanionPanel::~MacOSCompanionPanel() { close(); }

bool MacOSCompanionPanel::isKeyWindow() const { return focus_ && focus_->isKey; }

void MacOSCompanionPanel::setDisplayViewport(std::optional<CompanionDisplayViewport> viewport) {
  displayViewport_ = viewport;
  if (!viewport) {
    viewport_->setLogicalContentFrame(std::nullopt);
  } else {
    // Bottom-left, relative to the visible part's origin, turned into the window's top-left space.
    const GeometryRect hosted = hostedContentFrameOf(*viewport);
    const auto visible = viewport->logicalFrame.intersection(viewport->displayFrame);
    const double visibleHeight =
        visible && visible->width > 0 && visible->height > 0 ? visible->height : viewport->logicalFrame.standardizedHeight();
    viewport_->setLogicalContentFrame(GeometryRect{hosted.x, visibleHeight - hosted.y - hosted.height, hosted.width, hosted.height});
  }
  updatePassthrough();
}

std::optional<AppKitGlobalRect> MacOSCompanionPanel::attachmentFrame() const {
  if (window_->isClosed()) return std::nullopt;
  if (displayViewport_) return AppKitGlobalRect{displayViewport_->logicalFrame};
  return window_->read().frame;
}

void MacOSCompanionPanel::setFrame(const AppKitGlobalRect& frame) {
  window_->setFrame(constrainFrameRect(frame));
  frame_ = window_->placedFrame(frame);
  updatePassthrough();
}

void MacOSCompanionPanel::orderFront() {
  window_->orderFront();
  updatePassthrough();
}

void MacOSCompanionPanel::orderOut() {
  CompanionPanelClosingGuard closing(window_->windowID());
  window_->orderOut();
}

void MacOSCompanionPanel::close() {
  if (window_->isClosed()) return;
  inputRegion_.reset();
  gdk_surface_set_input_region(gtk_native_get_surface(GTK_NATIVE(window_->window())), nullptr);
  onInteraction = nullptr;
  onKeyActivation = nullptr;
  chrome_->headerLeftWindow();
  {
    CompanionPanelClosingGuard closing(window_->windowID());
    window_->close();
  }
  focus_.reset();  // the keyboard goes with it
}

// It runs at every frame change: it asks the X server nothing and sends the region only when it changed.
void MacOSCompanionPanel::updatePassthrough() {
  if (window_->isClosed()) return;
  const AppKitGlobalRect reference = displayViewport_ ? AppKitGlobalRect{displayViewport_->logicalFrame} : frame_;
  const auto region = companionPanelInputRegionOf(frame_, reference, insets_, appearance_->presentationMode());
  if (inputRegion_ && *inputRegion_ == region) return;
  inputRegion_ = region;
  cairo_region_t* input = cairo_region_create();
  if (region) {
    const cairo_rectangle_int_t body{int(std::lround(region->x)), int(std::lround(region->y)),
                                     int(std::lround(region->width)), int(std::lround(region->height))};
    cairo_region_union_rectangle(input, &body);
  }
  gdk_surface_set_input_region(gtk_native_get_surface(GTK_NATIVE(window_->window())), input);
  cairo_region_destroy(input);
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_->window())));
}

void MacOSCompanionPanel::enterFullscreenTileMode() {
  setDisplayViewport(std::nullopt);
  appearance_->setPresentationMode(CompanionPresentationMode::fullscreenTile);
  updatePassthrough();
}

void MacOSCompanionPanel::restoreDesktopAttachmentMode() {
  appearance_->setPresentationMode(CompanionPresentationMode::desktopAttachment);
  updatePassthrough();
}

void MacOSCompanionPanel::pressed() {
  if (appearance_->presentationMode() == CompanionPresentationMode::desktopAttachment) {
    {
      SuppressedKeyRequest request(gate_);
      makeKey();
    }
    if (onInteraction) onInteraction();
  } else if (!isKeyWindow()) {
    makeKey();
  }
}

bool MacOSCompanionPanel::makeKey() {
  if (!canBecomeKeyWindow() || window_->isClosed() || !gtk_widget_get_mapped(GTK_WIDGET(window_->window()))) return false;
  if (isKeyWindow()) return true;
  xcb_set_input_focus(focus_->connection->raw(), XCB_INPUT_FOCUS_PARENT, window_->windowID(), XCB_CURRENT_TIME);
  focus_->connection->flush();
  focus_->ownRequestPending = false;
  if (waitForFocusIn()) return true;
  focus_->ownRequestPending = true;
  focus_->ownRequestSuppressed = gate_.reportingSuppressionDepth > 0;
  return false;
}

void MacOSCompanionPanel::becameKey() {
  focus_->isKey = true;
  const bool answersSuppressedRequest = focus_->ownRequestPending && focus_->ownRequestSuppressed;
  focus_->ownRequestPending = false;
  if (answersSuppressedRequest) return;
  if (companionPanelReportsKeyActivation(appearance_->presentationMode(), gate_) && onKeyActivation) onKeyActivation();
}

// A change of the focus to or from the panel itself; pointer and inferior changes say nothing of it.
namespace {
enum class FocusChange { none, gained, lost };
FocusChange focusChangeOf(const xcb_generic_event_t& event, std::uint32_t window) {
  const std::uint8_t type = event.response_type & 0x7F;
  if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return FocusChange::none;
  const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
  if (focus.event != window || focus.detail == XCB_NOTIFY_DETAIL_POINTER || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
      focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB) {
    return FocusChange::none;
  }
  return type == XCB_FOCUS_IN ? FocusChange::gained : FocusChange::lost;
}
}  // namespace

void MacOSCompanionPanel::handleFocusEvents() {
  if (!focus_) return;
  platform::XcbConnection& connection = *focus_->connection;
  connection.readAvailable();
  while (auto event = connection.nextEvent()) {
    const FocusChange change = focusChangeOf(*event, window_->windowID());
    if (change == FocusChange::gained && !focus_->isKey) becameKey();
    if (change == FocusChange::lost) focus_->isKey = false;
  }
}

bool MacOSCompanionPanel::waitForFocusIn() {
  const auto deadline = SteadyClock::now() + OwnedPanel::kServerEventWait;
  platform::XcbConnection& connection = *focus_->connection;
  for (;;) {
    while (auto event = connection.nextEvent()) {
      const FocusChange change = focusChangeOf(*event, window_->windowID());
      if (change == FocusChange::lost) focus_->isKey = false;
      if (change == FocusChange::gained) {
        becameKey();
        return true;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0 || connection.lost()) return false;
    pollfd socket{connection.descriptor(), POLLIN, 0};
    ::poll(&socket, 1, int(left.count()));
    connection.readAvailable();
  }
}

AppKitGlobalPoint MacOSCompanionPanel::pointerLocation() const {
  if (!focus_) return {};
  platform::XcbConnection& connection = *focus_->connection;
  auto pointer = connection.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection.raw(), connection.root()),
                                                             SteadyClock::now() + kReadDeadline);
  if (!pointer) return {};
  return window_->globalPointOfRootPixel((*pointer)->root_x, (*pointer)->root_y);
}

}  // namespace wayfern
