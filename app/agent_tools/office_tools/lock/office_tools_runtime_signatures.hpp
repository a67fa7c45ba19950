#pragma once
// Proves that the three executables of an unpacked office tools runtime are the maker's, and that its
// office application carries its ticket. With no platform code signatures here, each file is checked in
// process by the code-identity verifier (libs/code_identity) against the runtime's code manifest signed
// with the maker's Ed25519 key, whose public key and team are release settings. This pins each file's
// content to the signed manifest; it proves less than a platform signature.
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"

namespace wayfern {

struct OfficeToolsSignatureSubject {
  std::string_view path;  // below the runtime directory
  std::string_view identifier;
};

// The signed code manifest below the runtime directory; its signature lies beside it (".sig").
inline constexpr std::string_view kOfficeToolsCodeManifestPath = "runtime/code-signing.json";
inline constexpr std::string_view kOfficeToolsApplicationPath =
    "runtime/dependencies/native/libreoffice-headless/libreoffice/LibreOfficeDev.app";

// The three executables, in the order they are checked.
inline constexpr OfficeToolsSignatureSubject kOfficeToolsSignatureSubjects[] = {
    {"runtime/dependencies/node/bin/node", "office-tools.node"},
    {"runtime/dependencies/python/bin/python3.12", "office-tools.python3.12"},
    {"runtime/dependencies/native/libreoffice-headless/libreoffice/LibreOfficeDev.app/Contents/MacOS/soffice",
     "office-tools.office-application"},
};
inline constexpr std::string_view kOfficeToolsTicketIdentifier = "office-tools.office-application.ticket";

// The first failing check ends it: `integrity` with the refused file's absolute path and the
// verifier's reason ("code signature invalid: validation-status=-3008"), or the ticket's path and
// "stapled application ticket missing". Synchronous file reads: run it off any strand.
std::expected<void, OfficeToolsStepError> verifyRuntimeSignatures(const std::filesystem::path& runtime,
                                                                  const OfficeToolsReleaseSettings& settings);

}  // namespace wayfern
