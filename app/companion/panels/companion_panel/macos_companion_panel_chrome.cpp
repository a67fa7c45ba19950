#include "app/companion/panels/companion_panel/macos_companion_panel_chrome.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/companion/panels/companion_panel/companion_panel_chrome_layout.hpp"
#include "app/companion/panels/companion_panel/companion_panel_pointer_passthrough.hpp"
#include "app/shared_ui/style/figma_conversation_colors.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {
namespace {

// Gives the keyboard focus to the first shown widget under `widget`, itself included, that takes it
// (some take it through a grab of their own without being focusable themselves, as a web view does).
bool grabFocusWithin(GtkWidget* widget) {
  if (!gtk_widget_get_visible(widget) || !gtk_widget_is_sensitive(widget)) return false;
  if (gtk_widget_grab_focus(widget)) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr; child = gtk_widget_get_next_sibling(child)) {
    if (grabFocusWithin(child)) return true;
  }
  return false;
}

// How long the keyboard waits for content still loading when the panel takes it, about as long as a
// new task's composer waits for its page.
constexpr gint64 kKeyboardWaitMicroseconds = 3'000'000;

GdkRGBA rgbaOf(const SrgbColor& color, double opacity = 1) {
  return {float(color.red), float(color.green), float(color.blue), float(color.alpha * opacity)};
}

graphene_rect_t grapheneOf(const GeometryRect& rect) {
  return GRAPHENE_RECT_INIT(float(rect.x), float(rect.y), float(rect.width), float(rect.height));
}

GskRoundedRect roundedOf(const GeometryRect& rect, double radius) {
  GskRoundedRect rounded;
  const graphene_rect_t bounds = grapheneOf(rect);
  // Radii beyond half a side are cut to it, as the platform's rounded rectangles do.
  const float limited = float(std::min({radius, rect.width / 2, rect.height / 2}));
  gsk_rounded_rect_init_from_rect(&rounded, &bounds, std::max(0.0f, limited));
  return rounded;
}

void addRoundedRectangle(cairo_t* cairo, const GeometryRect& rect, double radius) {
  radius = std::max(0.0, std::min({radius, rect.width / 2, rect.height / 2}));
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, rect.x + rect.width - radius, rect.y + radius, radius, -quarter, 0);
  cairo_arc(cairo, rect.x + rect.width - radius, rect.y + rect.height - radius, radius, 0, quarter);
  cairo_arc(cairo, rect.x + radius, rect.y + rect.height - radius, radius, quarter, 2 * quarter);
  cairo_arc(cairo, rect.x + radius, rect.y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cairo);
}

// The chrome's colours in the scheme the theme on screen draws in.
struct ChromeColors {
  GdkRGBA body, header, divider, border;
};

ChromeColors chromeColors() {
  const ColorScheme scheme = GtkSystemColors::currentColorScheme();
  const SrgbColor body = GtkSystemColors::resolve(conversationSurface(scheme));
  const SrgbColor header =
      scheme == ColorScheme::dark ? GtkSystemColors::resolve(SystemColorName::underPageBackground) : SrgbColor{1, 1, 1};
  return {rgbaOf(body), rgbaOf(header), rgbaOf(FigmaConversationColors::black3White3.forScheme(scheme)),
          rgbaOf(GtkSystemColors::resolve(SystemColorName::quaternaryLabel))};
}

// Our panels' windows leave out the theme's window background, and with it the theme's text colour: the
// body sets it again for what it holds.
constexpr const char* kBodyClass = "companion-panel-body";
constexpr const char* kBodyStyle = ".companion-panel-body { color: @theme_fg_color; }";

void styleBodies(GdkDisplay* display) {
  static GtkCssProvider* style = nullptr;
  if (style != nullptr || display == nullptr) return;
  style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kBodyStyle, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// While a drag lasts, the panel window's own copies of its drags and release reach the tracker even
// where the header no longer lies under the pointer (a capture-phase controller sees them first and
// passes them on). Events meant for other applications never arrive while a drag lasts: the X server
// grabs the pointer for the window a press went to until its release, so the release comes here too.
class MacOSCompanionPanelChrome::RecoveryMonitors final : public CompanionMouseUpRecoveryMonitors {
 public:
  ~RecoveryMonitors() override { detach(); }
  void setHeader(GtkWidget* header) { header_ = header; }

  std::expected<void, CompanionMouseUpRecoveryMonitorKind> install(std::function<void(bool dragged)> deliver) override {
    GtkRoot* root = header_ != nullptr ? gtk_widget_get_root(header_) : nullptr;
    if (root == nullptr) return std::unexpected(CompanionMouseUpRecoveryMonitorKind::local);
    if (window_ != GTK_WIDGET(root)) {
      detach();
      window_ = GTK_WIDGET(root);
      g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
      // Kept on the window while the header is in it and only switched on and off: a controller is
      // never taken away while it handles an event.
      controller_ = gtk_event_controller_legacy_new();
      gtk_event_controller_set_propagation_phase(controller_, GTK_PHASE_CAPTURE);
      g_signal_connect(controller_, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
                         static_cast<RecoveryMonitors*>(self)->seen(event);
                         return gboolean(FALSE);
                       }),
                       this);
      gtk_widget_add_controller(window_, controller_);
    }
    deliver_ = std::move(deliver);
    return {};
  }
  void remove() override { deliver_ = nullptr; }

 private:
  void seen(GdkEvent* event) {
    if (!deliver_) return;
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_MOTION_NOTIFY && (gdk_event_get_modifier_state(event) & GDK_BUTTON1_MASK) != 0) {
      auto deliver = deliver_;
      deliver(true);
    } else if (type == GDK_BUTTON_RELEASE && gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY) {
      auto deliver = deliver_;
      deliver(false);
    }
  }
  // The window may be gone already: then its controllers went with it.
  void detach() {
    if (window_ != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
      gtk_widget_remove_controller(window_, controller_);
    }
    window_ = nullptr;
    controller_ = nullptr;
  }

  GtkWidget* header_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkEventController* controller_ = nullptr;
  std::function<void(bool)> deliver_;
};

MacOSCompanionPanelChrome::MacOSCompanionPanelChrome(MacOSCompanionPanelChromeParts parts,
                                                     std::shared_ptr<MacOSCompanionPanelAppearance> appearance,
                                                     std::function<void(const CompanionPanelInteraction&)> interactionHandler,
                                                     const MacOSCompanionPanelVisualMetrics& metrics,
                                                     std::function<AppKitGlobalPoint()> pointerLocation,
                                                     std::function<std::optional<AppKitGlobalRect>()> attachmentFrame)
    : appearance_(std::move(appearance)),
      interactionHandler_(std::move(interactionHandler)),
      metrics_(metrics),
      attachmentFrame_(std::move(attachmentFrame)),
      monitors_(std::make_unique<RecoveryMonitors>()),
      tracker_(std::move(pointerLocation), *monitors_) {
  widget_ = makeCompanionHostingWidget("companion-chrome", this);
  body_ = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_widget_set_overflow(body_, GTK_OVERFLOW_HIDDEN);
  styleBodies(gdk_display_get_default());
  gtk_widget_add_css_class(body_, kBodyClass);
  gtk_widget_set_parent(body_, widget_);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_overlay_set_child(GTK_OVERLAY(body_), column);

  // The drag surface lies beneath the header's content: a press on empty header space reaches the row.
  headerRow_ = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_widget_set_size_request(headerRow_, -1, int(metrics_.headerHeight));
  GtkWidget* dragSurface = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(dragSurface, TRUE);
  gtk_overlay_set_child(GTK_OVERLAY(headerRow_), dragSurface);
  if (parts.headerContent != nullptr) gtk_overlay_add_overlay(GTK_OVERLAY(headerRow_), parts.headerContent);
  gtk_box_append(GTK_BOX(column), headerRow_);

  GtkWidget* divider = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(divider, -1, int(metrics_.dividerHeight));
  gtk_box_append(GTK_BOX(column), divider);
  content_ = parts.content;
  if (parts.content != nullptr) {
    gtk_widget_set_vexpand(parts.content, TRUE);
    gtk_widget_set_hexpand(parts.content, TRUE);
    gtk_box_append(GTK_BOX(column), parts.content);
  }
  if (parts.overlay != nullptr) gtk_overlay_add_overlay(GTK_OVERLAY(body_), parts.overlay);

  monitors_->setHeader(headerRow_);
  installDragController();
  appearanceObservation_ = appearance_->observe([this] { gtk_widget_queue_allocate(widget_); });
  if (GtkSettings* settings = gtk_settings_get_default()) {
    themeWatch_ = g_signal_connect_swapped(settings, "notify", G_CALLBACK(+[](MacOSCompanionPanelChrome* self) {
                                             gtk_widget_queue_draw(self->widget_);
                                           }),
                                           this);
  }
}

MacOSCompanionPanelChrome::~MacOSCompanionPanelChrome() {
  if (keyboardWait_.tick != 0) gtk_widget_remove_tick_callback(content_, keyboardWait_.tick);
  if (themeWatch_ != 0) g_signal_handler_disconnect(gtk_settings_get_default(), themeWatch_);
  appearance_->stopObserving(appearanceObservation_);
  // The widgets may outlive the chrome until their window goes: they call on it no more.
  g_signal_handlers_disconnect_by_data(headerController_, this);
  clearCompanionHostingDelegate(widget_);
  g_object_unref(widget_);
}

void MacOSCompanionPanelChrome::giveKeyboardToContent() {
  GtkRoot* root = gtk_widget_get_root(widget_);
  if (content_ == nullptr || !GTK_IS_WINDOW(root) || !keyboardAwaitsContent(GTK_WINDOW(root))) return;
  if (grabFocusWithin(content_)) return;
  // The page is still loading: the keyboard leaves the header's controls and goes to the page as soon
  // as it shows, unless the person moves it first.
  gtk_window_set_focus(GTK_WINDOW(root), nullptr);
  if (keyboardWait_.tick != 0) gtk_widget_remove_tick_callback(content_, keyboardWait_.tick);
  keyboardWait_.deadline = g_get_monotonic_time() + kKeyboardWaitMicroseconds;
  keyboardWait_.tick = gtk_widget_add_tick_callback(
      content_,
      +[](GtkWidget* content, GdkFrameClock*, gpointer data) -> gboolean {
        auto* self = static_cast<MacOSCompanionPanelChrome*>(data);
        GtkRoot* window = gtk_widget_get_root(content);
        const bool waiting = GTK_IS_WINDOW(window) && g_get_monotonic_time() < self->keyboardWait_.deadline &&
                             gtk_window_get_focus(GTK_WINDOW(window)) == nullptr;
        if (waiting && !grabFocusWithin(content)) return G_SOURCE_CONTINUE;
        self->keyboardWait_.tick = 0;
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

bool MacOSCompanionPanelChrome::keyboardAwaitsContent(GtkWindow* window) const {
  GtkWidget* focus = gtk_window_get_focus(window);
  return focus == nullptr || gtk_widget_is_ancestor(focus, headerRow_);
}

void MacOSCompanionPanelChrome::installDragController() {
  GtkEventController* controller = gtk_event_controller_legacy_new();
  headerController_ = controller;
  g_signal_connect(controller, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
                     return gboolean(static_cast<MacOSCompanionPanelChrome*>(self)->handleHeaderEvent(event));
                   }),
                   this);
  gtk_widget_add_controller(headerRow_, controller);
}

bool MacOSCompanionPanelChrome::handleHeaderEvent(GdkEvent* event) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
      if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY || pressTakenByHeaderContent(event)) return false;
      tracker_.setCallbacks({
          [this](const AppKitGlobalRect& frame) { report({CompanionPanelInteraction::dragBegan{frame}}); },
          [this](const CompanionPanelTranslation& t) { report({CompanionPanelInteraction::dragChanged{t}}); },
          [this](const CompanionPanelTranslation& t) { report({CompanionPanelInteraction::dragEnded{t}}); },
          [this](const CompanionPanelDragStartFailure& f) { report({CompanionPanelInteraction::dragStartFailed{f}}); },
      });
      tracker_.mouseDown(attachmentFrame_());
      return true;
    case GDK_MOTION_NOTIFY:
      if ((gdk_event_get_modifier_state(event) & GDK_BUTTON1_MASK) == 0) return false;
      tracker_.mouseDragged();
      return true;
    case GDK_BUTTON_RELEASE:
      if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY) return false;
      tracker_.mouseUp();
      return true;
    case GDK_GRAB_BROKEN:
      tracker_.leftWindow();
      return false;
    default:
      return false;
  }
}

// The drag surface lies beneath the header's content: a press on a control of the content (a widget
// that takes the keyboard, such as a button or a field) belongs to the control, one on its empty space
// or its text to the drag surface.
bool MacOSCompanionPanelChrome::pressTakenByHeaderContent(GdkEvent* event) const {
  GtkRoot* root = gtk_widget_get_root(headerRow_);
  double x = 0, y = 0;
  if (root == nullptr || !gdk_event_get_position(event, &x, &y)) return false;
  for (GtkWidget* widget = gtk_widget_pick(GTK_WIDGET(root), x, y, GTK_PICK_DEFAULT); widget != nullptr && widget != headerRow_;
       widget = gtk_widget_get_parent(widget)) {
    if (gtk_widget_get_focusable(widget)) return true;
  }
  return false;
}

// A panel may be made before anybody listens to it.
void MacOSCompanionPanelChrome::report(const CompanionPanelInteraction& interaction) const {
  if (interactionHandler_) interactionHandler_(interaction);
}

void MacOSCompanionPanelChrome::allocate(int width, int height) {
  const auto layout = companionPanelChromeLayout(width, height, appearance_->presentationMode(),
                                                 appearance_->targetApplicationIsActive(), metrics_);
  int minimum = 0, natural = 0;
  gtk_widget_measure(body_, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
  gtk_widget_measure(body_, GTK_ORIENTATION_VERTICAL, int(layout.body.width), &minimum, &natural, nullptr, nullptr);
  const GtkAllocation body{int(std::lround(layout.body.x)), int(std::lround(layout.body.y)),
                           int(std::lround(layout.body.width)), std::max(minimum, int(std::lround(layout.body.height)))};
  gtk_widget_size_allocate(body_, &body, -1);
}

void MacOSCompanionPanelChrome::snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  const double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  const auto layout = companionPanelChromeLayout(width, height, appearance_->presentationMode(),
                                                 appearance_->targetApplicationIsActive(), metrics_);
  const ChromeColors colors = chromeColors();
  if (layout.shadowOpacity > 0) {
    const GeometryRect card{metrics_.shadowLeft, metrics_.shadowTop, layout.body.width, layout.body.height};
    const GskRoundedRect shadowCard = roundedOf(card, layout.shadowCornerRadius);
    // Everything but the strip beside the body's left edge: the part right of the strip, and the bands
    // above and below it.
    const GeometryRect& strip = layout.shadowFreeStrip;
    const GeometryRect shown[] = {{strip.width, 0, std::max(0.0, width - strip.width), height},
                                  {0, 0, strip.width, strip.y},
                                  {0, strip.y + strip.height, strip.width, std::max(0.0, height - strip.y - strip.height)}};
    gtk_snapshot_push_opacity(snapshot, layout.shadowOpacity);
    for (const GeometryRect& part : shown) {
      const graphene_rect_t clip = grapheneOf(part);
      gtk_snapshot_push_clip(snapshot, &clip);
      for (const CompanionPanelDropShadow& shadow : {layout.outerShadow, layout.contactShadow}) {
        const GdkRGBA black{0, 0, 0, float(shadow.opacity)};
        gtk_snapshot_append_outset_shadow(snapshot, &shadowCard, &black, 0, float(shadow.verticalOffset), 0,
                                          float(shadow.blurRadius));
      }
      gtk_snapshot_pop(snapshot);
    }
    gtk_snapshot_pop(snapshot);
  }
  const GskRoundedRect body = roundedOf(layout.body, layout.bodyCornerRadius);
  gtk_snapshot_push_rounded_clip(snapshot, &body);
  const graphene_rect_t bodyRect = grapheneOf(layout.body);
  gtk_snapshot_append_color(snapshot, &colors.body, &bodyRect);
  const graphene_rect_t header = grapheneOf({layout.body.x, layout.body.y, layout.body.width, metrics_.headerHeight});
  gtk_snapshot_append_color(snapshot, &colors.header, &header);
  const graphene_rect_t divider =
      grapheneOf({layout.body.x, layout.body.y + metrics_.headerHeight, layout.body.width, metrics_.dividerHeight});
  gtk_snapshot_append_color(snapshot, &colors.divider, &divider);
  gtk_widget_snapshot_child(widget, body_, snapshot);
  gtk_snapshot_pop(snapshot);
  if (layout.borderOpacity > 0) {
    const float widths[4] = {1, 1, 1, 1};
    GdkRGBA border = colors.border;
    border.alpha *= float(layout.borderOpacity);
    const GdkRGBA borders[4] = {border, border, border, border};
    gtk_snapshot_append_border(snapshot, &body, widths, borders);
  }
}

bool MacOSCompanionPanelChrome::contains(double x, double y) {
  const GeometryRect bounds{0, 0, double(gtk_widget_get_width(widget_)), double(gtk_widget_get_height(widget_))};
  return companionHostingViewHits(bounds, true, {x, y}, passthroughInsetsOf(metrics_), appearance_->presentationMode());
}

void MacOSCompanionPanelChrome::fillOpaqueShape(cairo_t* cairo) const {
  const auto layout = companionPanelChromeLayout(gtk_widget_get_width(widget_), gtk_widget_get_height(widget_),
                                                 appearance_->presentationMode(),
                                                 appearance_->targetApplicationIsActive(), metrics_);
  addRoundedRectangle(cairo, layout.body, layout.bodyCornerRadius);
  cairo_fill(cairo);
}

}  // namespace wayfern
