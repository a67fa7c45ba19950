#pragma once
// The one script a worker evaluates for a program: the prelude, the program source unchanged as the body
// of an async function, and the result wrapper that turns the function's outcome into one of two global
// texts. The program therefore sees top-level await, and its top-level return is its final value.
#include <cstddef>
#include <string>
#include <string_view>

namespace browser_provider {

// Globals between the worker and the script.
inline constexpr std::string_view kBrowserCallGlobal = "__corvane_talvo_browser_call";
inline constexpr std::string_view kProgramResultGlobal = "__corvane_talvo_program_result";
inline constexpr std::string_view kProgramFailureGlobal = "__corvane_talvo_program_failure";

// JavaScript string units of a final value shown whole; a longer one becomes the partial result.
inline constexpr std::size_t kProgramDisplayCharacters = 100'000;

// The failure text the wrapper sets for a final value without a JSON form (a function, a symbol, a big
// integer, a cycle), so the run ends at once instead of at its deadline.
inline constexpr std::string_view kProgramResultNotSerializable = "program result is not JSON-serializable";

std::string makeBrowserProgramScript(std::string_view programSource);

}  // namespace browser_provider
