#include "app/home/widgets/home_mascot_picker_model.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using std::chrono::milliseconds;

std::vector<std::string> pickerCatalog(int count) {
  std::vector<std::string> ids;
  for (int i = 1; i <= count; ++i) ids.push_back("mascot" + std::to_string(i));
  return ids;
}

class HomeMascotPickerModelTest : public ::testing::Test {
 protected:
  HomeMascotPickerModel make() {
    auto catalog = pickerCatalog(10);
    auto choice = HomeMascotAppearanceChoice::make(catalog, {catalog.begin(), catalog.begin() + 7}, "mascot2");
    EXPECT_TRUE(choice);
    return HomeMascotPickerModel({io.get_executor(), &clock, *choice,
                                  [this](const HomeMascotAppearanceChoice&) { ++stores; }, [this] { ++toggles; },
                                  [this](std::string name, TelemetryParameters parameters) {
                                    events.push_back(name);
                                    if (const foundation::Json* changed = findMember(parameters, "is_changed")) {
                                      changedFlags.push_back(*changed->ifInteger());
                                    }
                                    if (const std::string* visible = findString(parameters, "visible")) {
                                      visibleAsked.push_back(*visible);
                                    }
                                  }});
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  foundation::VirtualClock clock;
  std::vector<std::string> events;
  std::vector<std::int64_t> changedFlags;
  std::vector<std::string> visibleAsked;
  int stores = 0;
  int toggles = 0;
};

TEST_F(HomeMascotPickerModelTest, PickingTheSelectedAppearanceLogsBothEventsUnchangedAndStoresNothing) {
  auto picker = make();
  picker.pick("mascot2", HomeMascotPickerModel::Source::quickPicker);
  picker.pick("mascot5", HomeMascotPickerModel::Source::quickPicker);
  picker.pick("unknown", HomeMascotPickerModel::Source::gallery);
  EXPECT_EQ(events, (std::vector<std::string>{"home_role_clicked", "home_role_selected", "home_role_clicked",
                                              "home_role_selected", "home_role_clicked", "home_role_selected"}));
  EXPECT_EQ(changedFlags, (std::vector<std::int64_t>{0, 1, 1}));
  EXPECT_EQ(picker.choice().selection(), "mascot5");
  EXPECT_EQ(stores, 1);
}

TEST_F(HomeMascotPickerModelTest, DonePromotesAGalleryPickToTheFrontOfTheHomeRowAndCloseDoesNot) {
  auto picker = make();
  picker.openGallery();
  picker.pick("mascot9", HomeMascotPickerModel::Source::gallery);
  picker.closeGallery();
  EXPECT_EQ(picker.choice().homeRow().front(), "mascot1") << "closing promotes nothing";
  EXPECT_FALSE(picker.isGalleryPresented());

  events.clear();
  picker.openGallery();
  picker.confirmGallery();
  EXPECT_EQ(picker.choice().homeRow(),
            (std::vector<std::string>{"mascot9", "mascot1", "mascot2", "mascot3", "mascot4", "mascot5", "mascot6"}));
  EXPECT_EQ(events, (std::vector<std::string>{"role_gallery_open_clicked", "role_gallery_confirmed", "role_gallery_closed"}));
  picker.confirmGallery();
  EXPECT_EQ(picker.choice().homeRow().front(), "mascot9") << "already in the row: unchanged";
}

TEST_F(HomeMascotPickerModelTest, TheVisibilityHintShowsAfterThePointerRestsForThreeTenthsOfASecond) {
  auto picker = make();
  picker.setVisibilityHovered(true);
  io.poll();
  clock.advance(milliseconds(299), [this] { io.poll(); });
  EXPECT_FALSE(picker.isVisibilityHintVisible());
  picker.setVisibilityHovered(false);
  clock.advance(milliseconds(10), [this] { io.poll(); });
  EXPECT_FALSE(picker.isVisibilityHintVisible()) << "a shorter rest shows nothing";

  picker.setVisibilityHovered(true);
  io.poll();
  clock.advance(milliseconds(300), [this] { io.poll(); });
  EXPECT_TRUE(picker.isVisibilityHintVisible());
  picker.toggleVisibility(true);
  EXPECT_FALSE(picker.isVisibilityHintVisible()) << "a click hides the hint";
  EXPECT_EQ(visibleAsked, (std::vector<std::string>{"false"}));
  EXPECT_EQ(toggles, 1);
}

TEST(HomeMascotAppearanceChoiceTest, TheHomeRowIsSevenDistinctAppearancesOfTheCatalog) {
  const auto catalog = pickerCatalog(8);
  const std::vector<std::string> seven(catalog.begin(), catalog.begin() + 7);
  EXPECT_TRUE(HomeMascotAppearanceChoice::make(catalog, seven, "mascot8"));
  EXPECT_FALSE(HomeMascotAppearanceChoice::make(catalog, {seven.begin(), seven.end() - 1}, "mascot1"));
  auto repeated = seven;
  repeated[6] = "mascot1";
  EXPECT_FALSE(HomeMascotAppearanceChoice::make(catalog, repeated, "mascot1"));
  EXPECT_FALSE(HomeMascotAppearanceChoice::make(catalog, seven, "unknown"));
}

}  // namespace
}  // namespace wayfern
