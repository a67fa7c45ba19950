#pragma once
// The simulated window of paged lists as a test fixture.
#include <gtest/gtest.h>

#include "app/computer_use/search/testing/simulated_paged_window.hpp"

namespace wayfern::testing {

class SimulatedSearchWindow : public ::testing::Test, public SimulatedPagedWindow {};

}  // namespace wayfern::testing
