#pragma once
// The extension the provider's connections come from, as the build names it.
#include <string_view>

namespace browser_provider {

inline constexpr std::string_view kCorvaneZurireviExtensionName = "Corvane Zurirevi";

// The extension's store identifier (32 letters "a" to "p"), the same id the application's native
// messaging catalog allows; empty in a release build given none, whose catalog allows no extension.
std::string_view corvaneZurireviExtensionID();

}  // namespace browser_provider
