#pragma once
// The return addresses of the calling thread's stack.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Innermost first, starting with the return address in the function that calls this one; at most
// `maximum` of them.
std::vector<std::uintptr_t> captureReturnAddresses(std::size_t maximum);

}  // namespace platform
