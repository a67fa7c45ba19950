// The window properties other clients and the window manager set, as the X server hands their replies
// over: any type, format and bytes, read as 32-bit values, texts, the class of WM_CLASS and frame
// extents. None may read outside the reply; what is read keeps to the reply's own counts.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_window_texts.hpp"

namespace {

// UTF8_STRING and _NET_WM_WINDOW_OPACITY as a server might number them; the rest are predefined.
constexpr xcb_atom_t kUtf8String = 301;
constexpr xcb_atom_t kOpacityType = 302;
constexpr xcb_atom_t kTypes[] = {XCB_ATOM_NONE,   XCB_ATOM_STRING, kUtf8String, XCB_ATOM_CARDINAL,
                                 XCB_ATOM_WINDOW, XCB_ATOM_ATOM,   kOpacityType, XCB_ATOM_INTEGER};
constexpr std::uint8_t kFormats[] = {0, 8, 16, 32};

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

// A GetProperty reply as XCB hands it over: the 32-byte header, then the value padded to 4 bytes,
// in a buffer of exactly that size.
struct PropertyReply {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t valueBytes = 0;
  const xcb_get_property_reply_t* get() const { return reinterpret_cast<const xcb_get_property_reply_t*>(bytes.get()); }
};

PropertyReply replyOf(xcb_atom_t type, std::uint8_t format, std::string_view value) {
  const std::size_t unit = format / 8;
  const std::size_t valueBytes = type == XCB_ATOM_NONE || unit == 0 ? 0 : value.size() / unit * unit;
  const std::size_t padded = (valueBytes + 3) / 4 * 4;
  PropertyReply reply{std::make_unique<std::uint8_t[]>(sizeof(xcb_get_property_reply_t) + padded), valueBytes};
  xcb_get_property_reply_t header{};
  header.response_type = XCB_GET_PROPERTY;
  header.format = type == XCB_ATOM_NONE ? 0 : format;
  header.length = static_cast<std::uint32_t>(padded / 4);
  header.type = type;
  header.value_len = unit == 0 ? 0 : static_cast<std::uint32_t>(valueBytes / unit);
  std::memcpy(reply.bytes.get(), &header, sizeof header);
  std::memcpy(reply.bytes.get() + sizeof header, value.data(), valueBytes);
  return reply;
}

void checkProperty(const PropertyReply& reply) {
  const auto* raw = reply.get();
  for (const xcb_atom_t asked : {xcb_atom_t{XCB_ATOM_CARDINAL}, xcb_atom_t{XCB_ATOM_WINDOW}, xcb_atom_t{XCB_ATOM_ATOM}, kOpacityType,
                                 xcb_atom_t{XCB_ATOM_ANY}}) {
    const auto values = platform::propertyValues(raw, asked);
    if (values.present() && (raw->format != 32 || values.values.size() != raw->value_len)) {
      violated("32-bit values read from a property of another format or count");
    }
    const auto extents = platform::frameExtentsOf(values);
    if (!values.present() || values.values.size() < 4) {
      if (extents != std::array<double, 4>{0, 0, 0, 0}) violated("extents read from a malformed property");
    }
  }
  for (const xcb_atom_t asked : {xcb_atom_t{XCB_ATOM_STRING}, kUtf8String}) {
    const auto text = platform::propertyText(raw, asked);
    if (text && (raw->format != 8 || text->size() != reply.valueBytes)) violated("a text of other bytes than the property's");
  }
  if (const auto windowClass = platform::windowClassOf(raw);
      windowClass && (windowClass->empty() || windowClass->find('\0') != std::string::npos)) {
    violated("a window class that is empty or holds a NUL");
  }
}

}  // namespace

// Per property: its type's index and its format's index (a byte each), the value's length (two bytes,
// big-endian), the value.
// The first three make a window's title, application id and class.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  platform::X11WindowTexts texts;
  for (int index = 0; input.size() >= 4; ++index) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(input[at]); };
    const xcb_atom_t type = kTypes[byte(0) % std::size(kTypes)];
    const std::uint8_t format = kFormats[byte(1) % std::size(kFormats)];
    const std::size_t length = std::min<std::size_t>((byte(2) << 8) | byte(3), input.size() - 4);
    const auto reply = replyOf(type, format, input.substr(4, length));
    input.remove_prefix(4 + length);
    checkProperty(reply);
    if (index == 0) texts.title = platform::propertyText(reply.get(), kUtf8String);
    if (index == 1) texts.applicationID = platform::propertyText(reply.get(), kUtf8String);
    if (index == 2) texts.windowClass = platform::windowClassOf(reply.get());
  }
  const auto record = platform::withWindowTexts(platform::RecordValue::dictionary({}), texts);
  if (record.dictionaryValue() == nullptr) violated("the window's record is no dictionary");
  return 0;
}
