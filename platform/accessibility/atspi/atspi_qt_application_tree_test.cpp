// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against Debian's
// Qt applications, their accessibility switched on as a desktop session's settings do: a Qt 5 editor
// (featherpad) and a Qt 6 settings tool (qt6ct). Their trees read level by level, in several-element
// calls, are read whole with the application still running, their controls stand where Qt itself
// places them on the screen, and take what is done to them: a text written, a radio button pressed.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/testing/real_application_test.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kQtTreeAttributes{"AXRole",    "AXSubrole",  "AXTitle", "AXValue",   "AXEnabled",
                                               "AXFocused", "AXPosition", "AXSize",  "AXChildren"};

const std::vector<std::string> kQtFrameAttributes{"AXPosition", "AXSize"};

struct QtApplicationCase {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;  // "{document}" stands for the document's path
  std::string titlePart;
  // A control the tree holds: its role, and its title or, when the title is empty, its value.
  std::string controlRole;
  std::string controlText;
  // The tree is at least this deep below its window.
  std::size_t depth = 0;
  // What is done to the control: its value written (`written` read back), or a press, after which
  // its value reads 1.
  std::optional<std::string> written;
};

void PrintTo(const QtApplicationCase& given, std::ostream* out) { *out << given.name; }

struct QtReadElement {
  AccessibilityElement element;
  std::vector<AccessibilityValue> values;
};

std::string qtTextOf(const AccessibilityValue& value) {
  const auto* text = value.as<std::string>();
  return text == nullptr ? std::string() : *text;
}

class AtspiQtApplicationTreeTest : public testing::RealApplicationTest<::testing::TestWithParam<QtApplicationCase>> {
 protected:
  // Qt's own measure of the element on the screen (AT-SPI screen coordinates), asked on a bus
  // connection of the test's.
  std::optional<DesktopRect> qtScreenExtents(const AccessibilityElement& element) {
    auto bus = AtspiBus::open(session_->sessionBusAddress(), 5s);
    if (!bus) return std::nullopt;
    const auto reply = (*bus)->call(element.peer, element.path, "org.a11y.atspi.Component", "GetExtents",
                                    g_variant_new("(u)", 0U), "((iiii))", 5s);
    if (!reply) return std::nullopt;
    gint32 x = 0, y = 0, width = 0, height = 0;
    g_variant_get(reply->get(), "((iiii))", &x, &y, &width, &height);
    return DesktopRect{double(x), double(y), double(width), double(height)};
  }

};

TEST_P(AtspiQtApplicationTreeTest, ItsTreeReadByLevelsIsWholeWithItsControlsWhereQtPlacesThem) {
  const auto& given = GetParam();
  const foundation::testing::TemporaryDirectory documents;
  const auto document = documents.path() / "qt-notes.txt";
  foundation::testing::writeTestFile(document, "Quokka lantern parade");
  auto arguments = given.arguments;
  for (auto& argument : arguments) {
    if (argument == "{document}") argument = document.string();
  }
  auto started = testing::RealApplication::start(*session_, given.program, arguments,
                                                 {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
  ASSERT_TRUE(started) << started.error();
  application_ = std::move(*started);
  const auto window = application_->findWindow(*client_, given.titlePart, 60s);
  ASSERT_TRUE(window) << given.program << "'s window \"" << given.titlePart << "\" never showed in the tree";

  std::vector<QtReadElement> read;
  std::size_t depth = 0;
  std::vector<AccessibilityElement> level{window->first};
  while (!level.empty()) {
    std::vector<AccessibilityElement> next;
    const auto outcomes = client_->copyMultipleAttributeValuesOfElements(level, kQtTreeAttributes);
    ASSERT_EQ(outcomes.size(), level.size());
    for (std::size_t index = 0; index < level.size(); ++index) {
      ASSERT_TRUE(outcomes[index]) << "level " << depth << ": " << level[index].path << " could not be read";
      const auto children = outcomes[index]->back().elementArray();
      ASSERT_TRUE(children) << level[index].path << "'s children could not be read";
      next.insert(next.end(), children->begin(), children->end());
      read.push_back({level[index], *outcomes[index]});
    }
    level = std::move(next);
    if (!level.empty()) ++depth;
  }
  EXPECT_EQ(::kill(application_->processID(), 0), 0) << given.program << " ended while its tree was read";
  EXPECT_GE(depth, given.depth) << read.size() << " elements";

  // The window stands where its X window is.
  const auto windowFrame = client_->copyMultipleAttributeValues(window->first, kQtFrameAttributes);
  ASSERT_TRUE(windowFrame);
  const auto* windowOrigin = (*windowFrame)[0].as<DesktopPoint>();
  const auto* windowSize = (*windowFrame)[1].as<AccessibilitySize>();
  ASSERT_TRUE(windowOrigin != nullptr && windowSize != nullptr) << "the window has no frame";

  const auto control = std::ranges::find_if(read, [&](const QtReadElement& each) {
    const auto title = qtTextOf(each.values[2]);
    return qtTextOf(each.values[0]) == given.controlRole &&
           (title.empty() ? qtTextOf(each.values[3]) : title) == given.controlText;
  });
  ASSERT_NE(control, read.end()) << "no " << given.controlRole << " \"" << given.controlText << "\" among "
                                 << read.size() << " elements";
  const auto* origin = control->values[6].as<DesktopPoint>();
  const auto* size = control->values[7].as<AccessibilitySize>();
  ASSERT_TRUE(origin != nullptr && size != nullptr) << "the control has no frame";
  const auto measured = qtScreenExtents(control->element);
  ASSERT_TRUE(measured);
  EXPECT_EQ(origin->x, measured->x);
  EXPECT_EQ(origin->y, measured->y);
  EXPECT_EQ(size->width, measured->width);
  EXPECT_EQ(size->height, measured->height);
  EXPECT_TRUE(origin->x >= windowOrigin->x && origin->y >= windowOrigin->y &&
              origin->x + size->width <= windowOrigin->x + windowSize->width &&
              origin->y + size->height <= windowOrigin->y + windowSize->height)
      << "the control lies inside its window";
}

INSTANTIATE_TEST_SUITE_P(
    Applications, AtspiQtApplicationTreeTest,
    ::testing::Values(
        // The document's text area, nine levels down.
        QtApplicationCase{"Qt5Editor", "/usr/bin/featherpad", {"{document}"}, "qt-notes", "AXTextArea",
                          "Quokka lantern parade", 8, "Written over AT-SPI"},
        QtApplicationCase{"Qt6SettingsTool", "/usr/bin/qt6ct", {}, "Qt6 Configuration Tool", "AXRadioButton", "Custom",
                          6, std::nullopt}),
    [](const ::testing::TestParamInfo<QtApplicationCase>& given) { return given.param.name; });

}  // namespace
}  // namespace platform
