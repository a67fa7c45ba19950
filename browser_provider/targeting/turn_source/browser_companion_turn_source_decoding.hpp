#pragma once
// The strict reading of the application's companion source object: a record that breaks any rule, at
// any depth, is refused whole, so no consumer meets a partly checked source. Pure functions of their input.
#include <cstdint>
#include <expected>
#include <string_view>

#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "browser_provider/targeting/turn_source/browser_turn_source_context_client_failure.hpp"

namespace browser_provider {

// Every failure is `responseInvalid`.
std::expected<BrowserCompanionTurnSource, BrowserTurnSourceContextClientFailure> decodeBrowserCompanionTurnSource(
    const foundation::Json& value);

// The steps of the decoder, each against the source's own window number and process id.
bool isValidChromeWindowEvidence(const foundation::Json& value, std::uint32_t windowID, std::int32_t processID);
bool isValidNativeWindowObservation(const foundation::Json& value, std::uint32_t windowID, std::int32_t processID);
bool isValidMappingDiagnostic(const foundation::Json& value, bool observed);
bool isValidRetainedObservation(const foundation::Json& value, std::uint32_t windowID, std::int32_t processID);
// The prepared window keeps the source's own window, process and activation text.
std::expected<BrowserPreparedChromeWindow, BrowserTurnSourceContextClientFailure> decodeBrowserPreparedChromeWindow(
    const foundation::Json& value, std::string_view activationID, std::uint32_t windowID, std::int32_t processID);

// 1 to 256 UTF-8 bytes without a control or format character.
bool isBoundedIdentifierText(std::string_view text);

}  // namespace browser_provider
