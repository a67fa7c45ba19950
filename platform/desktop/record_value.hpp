#pragma once
// RecordValue: the loosely typed value of a window-list record, as a window server hands it out. The
// decoders of the window observation sources test every field's kind themselves, so a backend gives
// what it read and a test can hand them any malformation: a Boolean where a number belongs, a
// fraction, a text, a missing key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

class RecordValue {
 public:
  enum class Kind { integer, real, boolean, text, dictionary, array };
  using Entry = std::pair<std::string, RecordValue>;
  // Keys in insertion order; a record has a handful of them.
  using Dictionary = std::vector<Entry>;
  using Array = std::vector<RecordValue>;

  static RecordValue integer(std::int64_t value);
  static RecordValue real(double value);
  static RecordValue boolean(bool value);
  static RecordValue text(std::string value);
  static RecordValue dictionary(Dictionary entries);
  static RecordValue array(Array values);

  Kind kind() const;
  // Integers, reals and Booleans are all numbers, as the window server's number objects are.
  bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real || kind() == Kind::boolean; }
  bool isBoolean() const { return kind() == Kind::boolean; }
  // The number as a double (a Boolean as 0 or 1); nullopt for a text, a dictionary or an array.
  std::optional<double> numberValue() const;
  // The number's integer value, a fraction truncated; nullopt for a text, a dictionary, an array or a
  // real outside the 64-bit range.
  std::optional<std::int64_t> integerValue() const;
  // The number as an integer when it is one exactly: never a Boolean, and a real only when it is whole
  // and within the 64-bit range (2.5 is none).
  std::optional<std::int64_t> exactInteger() const;
  const std::string* textValue() const;
  const Dictionary* dictionaryValue() const;
  const Array* arrayValue() const;
  // The member under `key` of a dictionary; nullptr for another kind or a missing key.
  const RecordValue* find(std::string_view key) const;

  friend bool operator==(const RecordValue&, const RecordValue&) = default;

 private:
  using Payload = std::variant<std::int64_t, double, bool, std::string, Dictionary, Array>;
  explicit RecordValue(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_;
};

// The keys of a window record and of its bounds dictionary.
namespace window_record_key {
inline constexpr std::string_view windowNumber = "windowNumber";
inline constexpr std::string_view ownerPID = "ownerPID";
inline constexpr std::string_view bounds = "bounds";
// The bounds with the shadow the window casts around a frame of its own drawing (on X11, what
// `_GTK_FRAME_EXTENTS` declares): the window's own geometry, as its toolkit reports it. Only where the
// window declares such a shadow; `bounds` leaves it out.
inline constexpr std::string_view boundsWithClientShadow = "boundsWithClientShadow";
inline constexpr std::string_view layer = "layer";
inline constexpr std::string_view isOnScreen = "isOnScreen";
// Iconified by the window manager (on X11, `_NET_WM_STATE_HIDDEN`); absent where nothing says so.
inline constexpr std::string_view isMinimized = "isMinimized";
inline constexpr std::string_view alpha = "alpha";
// What the window names, in lists with titles: its title, and the application it names (on X11,
// `_GTK_APPLICATION_ID` and the class of WM_CLASS).
inline constexpr std::string_view name = "name";
inline constexpr std::string_view applicationID = "applicationID";
inline constexpr std::string_view windowClass = "windowClass";
inline constexpr std::string_view boundsX = "X";
inline constexpr std::string_view boundsY = "Y";
inline constexpr std::string_view boundsWidth = "Width";
inline constexpr std::string_view boundsHeight = "Height";
}  // namespace window_record_key

// A bounds dictionary of the four numbers, and back: nullopt unless it is a dictionary holding all
// four as numbers.
RecordValue boundsRecord(const DesktopRect& bounds);
std::optional<DesktopRect> rectFromBoundsRecord(const RecordValue& value);

// The exact integer of a member that must hold one within [minimum, maximum]; nullopt when it is
// missing (nullptr), of another kind, not exact or out of range.
std::optional<std::int64_t> exactIntegerWithin(const RecordValue* value, std::int64_t minimum, std::int64_t maximum);

using WindowRecordList = std::vector<RecordValue>;

}  // namespace platform
