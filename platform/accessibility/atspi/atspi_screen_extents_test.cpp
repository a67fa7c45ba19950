// How the window-relative extents of a toplevel's elements are made from their screen ones: the replies
// a batch brought are given as they came (from GTK 3's answers), and what the reads then find is checked.
#include "platform/accessibility/atspi/atspi_screen_extents.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::chrono::milliseconds kTimeout{1000};
constexpr std::size_t kElements = 40;

struct Rect {
  int x, y, width, height;
};

AtspiObject cell(std::size_t index) { return {":1.7", "/org/a11y/atspi/accessible/" + std::to_string(index)}; }

void give(AtspiReplies& replies, const AtspiObject& object, std::string_view method, std::uint32_t coordinates,
          const Rect& rect) {
  GVariant* body = method == "GetExtents" ? g_variant_new("((iiii))", rect.x, rect.y, rect.width, rect.height)
                                          : g_variant_new("(ii)", rect.x, rect.y);
  replies.store(object, kComponent, method, g_variant_new("(u)", coordinates), AtspiVariant(g_variant_ref_sink(body)));
}

// The window-relative extents the reads find for the element; nullopt: none, so it is asked again.
std::optional<Rect> windowExtentsOf(const AtspiReplies& replies, const AtspiObject& object) {
  const AtspiVariant parameters(g_variant_ref_sink(g_variant_new("(u)", 1U)));
  const auto reply = replies.find(object, kComponent, "GetExtents", parameters.get());
  if (!reply || !*reply) return std::nullopt;
  Rect rect{};
  g_variant_get((*reply)->get(), "((iiii))", &rect.x, &rect.y, &rect.width, &rect.height);
  return rect;
}

TEST(AtspiScreenExtents, WindowExtentsAreMadeFromScreenOnesOnlyWhereTheToplevelsOffsetHeldThroughTheBatch) {
  const AtspiObject toplevel{":1.7", "/org/a11y/atspi/accessible/1"};
  // The toplevel's content at (300, 200) on the screen; cell i at (0, 20 i) in it, 18 of them showing.
  const auto screenOf = [](std::size_t index, int shift) {
    return index < 18 ? Rect{300 + shift, 200 + 20 * static_cast<int>(index), 400, 20}
                      : Rect{G_MININT, G_MININT, 400, 20};
  };
  const auto windowOf = [](std::size_t index) {
    return index < 18 ? Rect{0, 20 * static_cast<int>(index), 400, 20} : Rect{G_MININT, G_MININT, 400, 20};
  };
  struct Case {
    std::string name;
    int closingShift;  // how far the toplevel had moved by the closing samples
    bool samplesShow;  // whether the samples measure anything
    bool madeFromScreen;
  };
  const std::vector<Case> cases{
      {"still", 0, true, true},
      {"moved during the batch", 35, true, false},
      {"samples measuring nothing", 0, false, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    AtspiReplies replies;
    AtspiScreenExtents extents(replies);
    for (std::size_t index = 0; index < kElements; ++index) extents.add(cell(index), toplevel, kTimeout);
    extents.request();
    // The samples are the first two, the middle one and the last; as the batch brought them.
    const auto sampleScreen = [&](std::size_t index, int shift) {
      return each.samplesShow ? screenOf(index, shift) : Rect{0, 0, 0, 0};
    };
    for (const auto index : {std::size_t{0}, std::size_t{1}, kElements / 2, kElements - 1}) {
      const auto window = each.samplesShow ? windowOf(index) : Rect{0, 0, 0, 0};
      give(replies, cell(index), "GetExtents", 1, window);
      give(replies, cell(index), "GetPosition", 0, sampleScreen(index, each.closingShift));
      give(replies, cell(index), "GetPosition", 1, window);
    }
    for (std::size_t index = 0; index < kElements; ++index) {
      give(replies, cell(index), "GetExtents", 0,
           each.samplesShow || index > 1 ? screenOf(index, 0) : Rect{0, 0, 0, 0});
    }
    extents.resolve();

    for (std::size_t index = 2; index < kElements; ++index) {
      if (index == kElements / 2 || index == kElements - 1) continue;
      const auto made = windowExtentsOf(replies, cell(index));
      if (index >= 18) {
        // Scrolled out of view: the same answer either way, kept whatever the offset.
        ASSERT_TRUE(made) << index;
        EXPECT_EQ(made->x, G_MININT) << index;
      } else if (each.madeFromScreen) {
        ASSERT_TRUE(made) << index;
        EXPECT_EQ(made->x, windowOf(index).x) << index;
        EXPECT_EQ(made->y, windowOf(index).y) << index;
        EXPECT_EQ(made->width, 400) << index;
      } else {
        EXPECT_FALSE(made) << index << ": asked again in window coordinates";
      }
    }
  }
}

TEST(AtspiScreenExtents, AToplevelOfFewElementsHasThemAskedInWindowCoordinates) {
  AtspiReplies replies;
  AtspiScreenExtents extents(replies);
  const AtspiObject toplevel{":1.7", "/org/a11y/atspi/accessible/1"};
  for (std::size_t index = 0; index < 3; ++index) extents.add(cell(index), toplevel, kTimeout);
  extents.request();
  extents.resolve();
  for (std::size_t index = 0; index < 3; ++index) EXPECT_FALSE(windowExtentsOf(replies, cell(index)));
}

}  // namespace
}  // namespace platform
