#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

#include <gtest/gtest.h>

#include "app/companion/panels/companion_presenter/testing/presenter_test_companion.hpp"

namespace wayfern {
namespace {

// Without a window-ordering source the first re-assertion of the panel's place would have nothing to
// read the order from: the presenter refuses to be made.
TEST(MacOSCompanionPresenterDeathTest, WithoutAWindowOrderingSourceIsRefusedAtConstruction) {
  const testing::PresenterTestCompanion companion(1, 1);
  EXPECT_DEATH(MacOSCompanionPresenter(MacOSCompanionPresenterConfiguration{companion.gate, {}, {}}),
               "window-ordering source");
}

}  // namespace
}  // namespace wayfern
