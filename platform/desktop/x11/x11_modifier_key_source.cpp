#include "platform/desktop/x11/x11_modifier_key_source.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xinput.h>
#include "platform/desktop/x11/xcb_xkb.hpp"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

// Long enough to notice a stop request that the wake-up missed.
constexpr int kModifierWatchWaitMilliseconds = 1000;

constexpr std::array<std::pair<std::string_view, ModifierKey>, 8> kModifierKeyNames{{
    {"LFSH", ModifierKey::leftShift},
    {"RTSH", ModifierKey::rightShift},
    {"LCTL", ModifierKey::leftControl},
    {"RCTL", ModifierKey::rightControl},
    {"LALT", ModifierKey::leftOption},
    {"RALT", ModifierKey::rightOption},
    {"LWIN", ModifierKey::leftCommand},
    {"RWIN", ModifierKey::rightCommand},
}};

X11DesktopFailure missing(std::string what) {
  return X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, std::move(what)};
}

// The keycodes of the modifier keys, from the keyboard's XKB key names.
std::expected<std::map<std::uint8_t, ModifierKey>, X11DesktopFailure> modifierKeycodes(XcbConnection& connection,
                                                                                       X11Deadline deadline) {
  auto* raw = connection.raw();
  auto used = connection.reply<xcb_xkb_use_extension_reply_t>(
      xcb_xkb_use_extension(raw, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), deadline);
  if (!used || !(*used)->supported) return std::unexpected(missing("XKEYBOARD"));
  auto names = connection.reply<xcb_xkb_get_names_reply_t>(
      xcb_xkb_get_names(raw, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), deadline);
  if (!names) return std::unexpected(missing("the key names of XKEYBOARD"));
  const auto& reply = **names;
  xcb_xkb_get_names_value_list_t list{};
  xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(&reply), reply.nTypes, reply.indicators,
                                      reply.virtualMods, reply.groupNames, reply.nKeys, reply.nKeyAliases,
                                      reply.nRadioGroups, reply.which, &list);
  std::map<std::uint8_t, ModifierKey> keys;
  for (int index = 0; list.keyNames != nullptr && index < reply.nKeys; ++index) {
    const auto* name = list.keyNames[index].name;
    const std::string_view text(name, strnlen(name, sizeof list.keyNames[index].name));
    for (const auto& [keyName, key] : kModifierKeyNames) {
      if (text == keyName) keys.emplace(static_cast<std::uint8_t>(reply.firstKey + index), key);
    }
  }
  if (keys.empty()) return std::unexpected(missing("modifier keys in the keyboard's XKB key names"));
  return keys;
}

}  // namespace

class X11ModifierKeySource::Tap final : public ModifierKeyTap {
 public:
  Tap(X11ModifierKeySource& source, std::shared_ptr<TapState> state) : source_(source), state_(std::move(state)) {}
  ~Tap() override {
    const std::lock_guard lock(source_.tapsMutex_);
    source_.taps_.erase(state_);
  }
  bool enable() override {
    // A change the word already shows has been delivered, or not, before the tap is on.
    const std::lock_guard lock(source_.tapsMutex_);
    if (!source_.lost_) state_->enabled = true;
    return state_->enabled;
  }
  bool isEnabled() const override { return state_->enabled; }

 private:
  X11ModifierKeySource& source_;
  std::shared_ptr<TapState> state_;
};

std::expected<std::unique_ptr<X11ModifierKeySource>, X11DesktopFailure> X11ModifierKeySource::open(
    const std::string& displayName, std::chrono::milliseconds callTimeout, MainContextPost post) {
  auto opened = XcbConnection::open(displayName);
  if (!opened) return std::unexpected(opened.error());
  auto& connection = **opened;
  const auto deadline = std::chrono::steady_clock::now() + callTimeout;
  const auto input = connection.extension(&xcb_input_id);
  if (!input.present) return std::unexpected(missing("XInputExtension"));
  // Raw events reach a client at the root only from XI 2.1 on, once it has said it speaks that version.
  auto version = connection.reply<xcb_input_xi_query_version_reply_t>(
      xcb_input_xi_query_version(connection.raw(), 2, 2), deadline);
  if (!version || (*version)->major_version < 2 || ((*version)->major_version == 2 && (*version)->minor_version < 1)) {
    return std::unexpected(missing("XInputExtension 2.1"));
  }
  auto keys = modifierKeycodes(connection, deadline);
  if (!keys) return std::unexpected(keys.error());
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
  xcb_input_xi_select_events(connection.raw(), connection.root(), 1, &selection.head);
  // Asked after the selection, so no change falls between the two.
  auto keymap = connection.reply<xcb_query_keymap_reply_t>(xcb_query_keymap(connection.raw()), deadline);
  if (!keymap) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, displayName});

  foundation::UniqueDescriptor wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wakeUp.isOpen()) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, "eventfd"});
  std::unique_ptr<X11ModifierKeySource> source(
      new X11ModifierKeySource(std::move(*opened), std::move(post), std::move(wakeUp), std::move(*keys)));
  source->inputOpcode_ = input.majorOpcode;
  for (const auto& [keycode, key] : source->keys_) {
    if (((*keymap)->keys[keycode / 8] >> (keycode % 8)) & 1) source->keyChanged(keycode, true);
  }
  source->thread_ = std::thread([raw = source.get()] { raw->run(); });
  return source;
}

X11ModifierKeySource::X11ModifierKeySource(std::unique_ptr<XcbConnection> connection, MainContextPost post,
                                           foundation::UniqueDescriptor wake, std::map<std::uint8_t, ModifierKey> keys)
    : connection_(std::move(connection)), post_(std::move(post)), wake_(std::move(wake)), keys_(std::move(keys)) {}

X11ModifierKeySource::~X11ModifierKeySource() {
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

std::expected<std::unique_ptr<ModifierKeyTap>, ModifierKeyTapFailure> X11ModifierKeySource::createTap(
    ModifierKeyTapHandler handler) {
  if (lost_) return std::unexpected(ModifierKeyTapFailure::unavailable);
  if (!post_) return std::unexpected(ModifierKeyTapFailure::deliveryUnavailable);
  auto state = std::make_shared<TapState>();
  state->handler = std::move(handler);
  {
    const std::lock_guard lock(tapsMutex_);
    taps_.insert(state);
  }
  return std::make_unique<Tap>(*this, std::move(state));
}

void X11ModifierKeySource::run() {
  while (!stopping_) {
    while (auto event = connection_->nextEvent()) {
      const auto& generic = *reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
      if ((generic.response_type & 0x7F) != XCB_GE_GENERIC || generic.extension != inputOpcode_) continue;
      if (generic.event_type != XCB_INPUT_RAW_KEY_PRESS && generic.event_type != XCB_INPUT_RAW_KEY_RELEASE) continue;
      const auto& key = *reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event.get());
      keyChanged(static_cast<std::uint8_t>(key.detail), generic.event_type == XCB_INPUT_RAW_KEY_PRESS);
    }
    if (connection_->lost()) {
      connectionLost();
      return;
    }
    std::array<pollfd, 2> descriptors{{{connection_->descriptor(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    if (::poll(descriptors.data(), descriptors.size(), kModifierWatchWaitMilliseconds) <= 0) continue;
    if ((descriptors[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_.get(), &count, sizeof count);
    }
    connection_->readAvailable();
  }
}

void X11ModifierKeySource::keyChanged(std::uint8_t keycode, bool down) {
  // Not a modifier: dropped here, before anything else is done with it.
  if (!keys_.contains(keycode)) return;
  const bool changed = down ? held_.insert(keycode).second : held_.erase(keycode) > 0;
  if (!changed) return;
  std::uint64_t flags = 0;
  for (auto held : held_) flags |= modifierFlagsOf(keys_.at(held));
  // The word changes with the taps' delivery: a tap enabled once the word shows a change does not hear it.
  const std::lock_guard lock(tapsMutex_);
  flags_ = flags;
  deliver({.kind = ModifierKeyTapEvent::Kind::flagsChanged, .flags = flags});
}

void X11ModifierKeySource::deliver(const ModifierKeyTapEvent& event) {
  for (const auto& state : taps_) {
    if (!state->enabled) continue;
    post_([weak = std::weak_ptr<TapState>(state), event] {
      // A tap destroyed or turned off since hears nothing more.
      auto tap = weak.lock();
      if (tap && (tap->enabled || event.kind != ModifierKeyTapEvent::Kind::flagsChanged)) tap->handler(event);
    });
  }
}

void X11ModifierKeySource::connectionLost() {
  held_.clear();
  flags_ = 0;
  lost_ = true;
  const std::lock_guard lock(tapsMutex_);
  for (const auto& state : taps_) {
    if (!state->enabled.exchange(false)) continue;
    post_([weak = std::weak_ptr<TapState>(state)] {
      if (auto tap = weak.lock()) tap->handler({.kind = ModifierKeyTapEvent::Kind::disabledByTimeout, .flags = 0});
    });
  }
}

}  // namespace platform
