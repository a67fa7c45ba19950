#pragma once
// The pieces of a browser program's script, our own JavaScript compiled into the provider by the build
// (browser_program_prelude.js, result_wrapper_head.js, result_wrapper_tail.js), so nothing is read from
// disk at run time.
#include <string_view>

namespace browser_provider {

// Strict mode, the frozen `browser` interface, the two outcome globals and the opening of the program's
// async function.
std::string_view browserProgramPreludeText();
// The closing of the program's function, its call, and the outcome handlers up to the display limit.
std::string_view browserProgramResultWrapperHead();
// The outcome handlers after the display limit.
std::string_view browserProgramResultWrapperTail();

}  // namespace browser_provider
