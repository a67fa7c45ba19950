#pragma once
// Typed reads of one AT-SPI object on the accessibility bus, each one call under the given time-out.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_toolkit.hpp"
#include "platform/accessibility/atspi/atspi_vocabulary.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

inline constexpr std::string_view kAtspiRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr std::string_view kAtspiNullPath = "/org/a11y/atspi/null";

// End offsets that read a text to its end, as toolkits take them: ATK's -1 (GTK 3), and the largest
// offset for GTK 4, which clamps an end to the text's length (and answers -1 with no text).
inline constexpr std::int32_t kAtspiTextEndOfAtk = -1;
inline constexpr std::int32_t kAtspiTextEndClamped = 0x7fffffff;

struct AtspiObject {
  std::string peer;
  std::string path;
  friend bool operator==(const AtspiObject&, const AtspiObject&) = default;
};

// Whether an object with this parent stands at the top of its application's tree, a window of its own:
// its parent is the application, or it has none.
inline bool isAtspiTopParent(const AtspiObject& parent) {
  return parent.path == kAtspiRootPath || parent.path == kAtspiNullPath;
}

// The AT-SPI interfaces an object offers, as bits.
namespace atspi_interface {
inline constexpr std::uint32_t component = 1U << 0;
inline constexpr std::uint32_t action = 1U << 1;
inline constexpr std::uint32_t text = 1U << 2;
inline constexpr std::uint32_t editableText = 1U << 3;
inline constexpr std::uint32_t value = 1U << 4;
inline constexpr std::uint32_t document = 1U << 5;
inline constexpr std::uint32_t selection = 1U << 6;
}  // namespace atspi_interface

struct AtspiActionDescription {
  std::string name;
  std::string description;
};

// One relation of an object (AtspiRelationType) and the objects it relates it to.
struct AtspiRelation {
  std::uint32_t type = 0;
  std::vector<AtspiObject> targets;
};

namespace atspi_relation {
inline constexpr std::uint32_t labelFor = 1;
inline constexpr std::uint32_t labelledBy = 2;
}  // namespace atspi_relation

class AtspiReplies;

// With `replies`, a read whose call was made ahead takes its reply from there. The object's toolkit
// says how its application is asked (atspi_toolkit.hpp).
class AtspiObjectReads {
 public:
  AtspiObjectReads(const AtspiBus& bus, AtspiObject object, std::chrono::milliseconds timeout,
                   const AtspiReplies* replies = nullptr, AtspiToolkit toolkit = AtspiToolkit::unknown)
      : bus_(bus), object_(std::move(object)), timeout_(timeout), replies_(replies), toolkit_(toolkit) {}

  template <typename T>
  using Read = std::expected<T, AtspiCallError>;

  Read<std::uint32_t> role() const;
  Read<AtspiStates> states() const;
  Read<std::uint32_t> interfaces() const;
  Read<std::string> name() const;
  Read<std::string> description() const;
  Read<std::string> accessibleID() const;
  // The null object when it has none.
  Read<AtspiObject> parent() const;
  Read<std::vector<AtspiObject>> children() const;
  Read<std::int32_t> childCount() const;
  Read<std::vector<AtspiRelation>> relations() const;
  Read<AtspiObject> childAtIndex(std::int32_t index) const;
  // Window-relative extents.
  Read<DesktopRect> windowExtents() const;
  Read<std::vector<std::pair<std::string, std::string>>> attributes() const;
  // The whole text: from a batch's GetText to the end (kAtspiTextEndOffsets) where one was made ahead,
  // else asked by its length.
  Read<std::string> text() const;
  // The toolkit of the application the object belongs to, as it names it and its version.
  Read<AtspiToolkit> toolkit() const;
  Read<std::int32_t> caretOffset() const;
  // The first selection (start, end) in code points; nullopt-like (-1, -1) without one.
  Read<std::pair<std::int32_t, std::int32_t>> firstSelection() const;
  Read<double> currentValue() const;
  Read<double> minimumValue() const;
  Read<double> maximumValue() const;
  // Window-relative extents of the text from `start` to `end` (code points), and of one character.
  Read<DesktopRect> rangeExtents(std::int32_t start, std::int32_t end) const;
  Read<DesktopRect> characterExtents(std::int32_t offset) const;
  Read<std::vector<AtspiActionDescription>> actions() const;
  Read<bool> doAction(std::int32_t index) const;
  Read<bool> setTextContents(const std::string& text) const;
  // `text` goes in before the character at `position`; `start` to `end` are removed (code points).
  Read<bool> insertText(std::int32_t position, const std::string& text) const;
  Read<bool> deleteText(std::int32_t start, std::int32_t end) const;
  Read<bool> setCaretOffset(std::int32_t offset) const;
  Read<bool> setSelection(std::int32_t start, std::int32_t end) const;
  Read<bool> grabFocus() const;
  Read<bool> scrollToVisible() const;
  std::expected<void, AtspiCallError> setCurrentValue(double value) const;
  Read<std::string> documentAttribute(const std::string& name) const;

 private:
  Read<AtspiVariant> call(std::string_view interface, std::string_view method, GVariant* parameters,
                          const char* replyType) const;
  Read<AtspiVariant> property(std::string_view interface, std::string_view name) const;
  Read<std::int32_t> int32Property(std::string_view interface, std::string_view name) const;
  Read<double> numberProperty(std::string_view interface, std::string_view name) const;
  Read<bool> booleanCall(std::string_view interface, std::string_view method, GVariant* parameters) const;

  const AtspiBus& bus_;
  AtspiObject object_;
  std::chrono::milliseconds timeout_;
  const AtspiReplies* replies_;
  AtspiToolkit toolkit_;
};

}  // namespace platform
