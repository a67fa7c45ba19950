#pragma once
// The hero's open action: reported as an open request and handed to the companions' opening, or, while
// no opening exists, reported as blocked with the reason "controller_unavailable". Main thread only.
#include <functional>
#include <memory>

#include "app/companion/home_opening/home_companion_opening.hpp"

namespace wayfern {

std::function<void()> homeCompanionOpenAction(std::shared_ptr<HomeCompanionOpening> opening);

}  // namespace wayfern
