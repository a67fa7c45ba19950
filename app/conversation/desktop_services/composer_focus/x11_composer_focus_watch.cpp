#include "app/conversation/desktop_services/composer_focus/x11_composer_focus_watch.hpp"

#include <glib-unix.h>
#include <xcb/xinput.h>

#include <chrono>

#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

constexpr std::chrono::milliseconds kReplyTimeout{500};

platform::X11Deadline replyDeadline() { return std::chrono::steady_clock::now() + kReplyTimeout; }

}  // namespace

std::expected<std::unique_ptr<X11ComposerFocusWatch>, std::string> X11ComposerFocusWatch::open(
    const std::string& displayName, Handlers handlers) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) return std::unexpected("the display " + displayName + " cannot be reached");
  auto& opened = **connection;
  const auto input = opened.extension(&xcb_input_id);
  if (!input.present) return std::unexpected(std::string("the display has no XInput extension"));
  // Raw events reach a client at the root only once it said it speaks XInput 2.
  auto version = opened.reply<xcb_input_xi_query_version_reply_t>(xcb_input_xi_query_version(opened.raw(), 2, 2),
                                                                   replyDeadline());
  if (!version || (*version)->major_version < 2) return std::unexpected(std::string("the display has no XInput 2"));
  const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(opened.raw(), opened.root(), XCB_CW_EVENT_MASK, &propertyChanges);
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } buttons{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  xcb_input_xi_select_events(opened.raw(), opened.root(), 1, &buttons.head);
  opened.flush();
  return std::unique_ptr<X11ComposerFocusWatch>(
      new X11ComposerFocusWatch(std::move(*connection), std::move(handlers), input.majorOpcode));
}

X11ComposerFocusWatch::X11ComposerFocusWatch(std::unique_ptr<platform::XcbConnection> connection, Handlers handlers,
                                             std::uint8_t inputOpcode)
    : connection_(std::move(connection)), handlers_(std::move(handlers)), inputOpcode_(inputOpcode) {
  source_ = g_unix_fd_add(connection_->descriptor(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          +[](gint, GIOCondition, gpointer data) -> gboolean {
                            auto* watch = static_cast<X11ComposerFocusWatch*>(data);
                            watch->readEvents();
                            return watch->connection_->lost() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
                          },
                          this);
}

X11ComposerFocusWatch::~X11ComposerFocusWatch() {
  if (source_ != 0 && !connection_->lost()) g_source_remove(source_);
}

void X11ComposerFocusWatch::readEvents() {
  if (!connection_->readAvailable()) {
    source_ = 0;
    return;
  }
  while (auto event = connection_->nextEvent()) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
      const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
      if (generic->extension == inputOpcode_ && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS &&
          handlers_.pointerPressed) {
        handlers_.pointerPressed();
      }
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (property->atom == connection_->atoms().netActiveWindow && handlers_.activated) {
        handlers_.activated(activeWindowProcess());
      }
    }
  }
}

std::optional<std::int32_t> X11ComposerFocusWatch::activeWindowProcess() {
  auto reply = connection_->reply<xcb_get_property_reply_t>(
      xcb_get_property(connection_->raw(), 0, connection_->root(), connection_->atoms().netActiveWindow, XCB_ATOM_WINDOW,
                       0, 1),
      replyDeadline());
  if (!reply || xcb_get_property_value_length(reply->get()) < 4) return std::nullopt;
  const auto window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply->get()));
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  const auto process = platform::readClientProcessID(*connection_, window, replyDeadline());
  return process ? *process : std::nullopt;
}

}  // namespace wayfern
