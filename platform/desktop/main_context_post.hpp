#pragma once
// How a backend hands work to the main context: production passes platform::runOnMainContext, tests a
// queue of their own that they drain.
#include <functional>

namespace platform {

using MainContextPost = std::function<void(std::function<void()>)>;

}  // namespace platform
