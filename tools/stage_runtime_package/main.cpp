// Build step: stages the application package with its agent runtime, signs it with the build tree's
// key and writes the source of the values the application expects of it.
//
// stage_runtime_package --app-server <file> --code-mode-host <file> --rg <file> --zsh <file>
//                       --computer-program-worker <file>
//                       --resources <directory> --signing-key <file> --application-package <directory>
//                       --generated-source <file> --application-version <text> --native-host <file>
//                       --browser-program-provider <file>
//                       [--owned-browser-worker <file>] [--browser-lifecycle <file>]
//                       [--responses-relay <file>] [--vodidud-login <file>]
//                       [--node <file> --node-version <version> --node-licence <file>
//                        --owned-runtime-pins-source <file> [--owned-runtime-scripts <directory>]]
// stage_runtime_package --public-key-source <file> --signing-key <file> --namespace <name> --function <name>
//   writes the source of a helper's trust anchor (the public key), making the key first when there is none.
// stage_runtime_package --sign-application <file> --signing-key <file> --application-package <directory>
//   lists the application's staged program in the package's manifest and signs it again.
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <string>

#include "foundation/files/atomic_file.hpp"
#include "tools/stage_runtime_package/application_signing.hpp"
#include "tools/stage_runtime_package/packaged_runtime_source.hpp"
#include "tools/stage_runtime_package/signing_key_file.hpp"

namespace {

using namespace wayfern;
using namespace wayfern::staging;

// The package holds programs built for this compiler's target.
constexpr VadedAppServerArchitecture kPackagedArchitecture =
#if defined(__x86_64__)
    VadedAppServerArchitecture::x86_64;
#elif defined(__aarch64__)
    VadedAppServerArchitecture::arm64;
#else
#error "the agent runtime package exists for x86_64 and arm64 only"
#endif

constexpr const char* kOptions[] = {
    "--app-server", "--code-mode-host", "--rg", "--zsh", "--resources", "--signing-key", "--application-package",
    "--generated-source", "--application-version", "--computer-program-worker", "--native-host",
    "--browser-program-provider",
};
constexpr const char* kOptionalOptions[] = {"--owned-browser-worker", "--browser-lifecycle", "--responses-relay",
                                            "--vodidud-login", "--node", "--node-version",
                                            "--node-licence", "--owned-runtime-pins-source",
                                            "--owned-runtime-scripts"};
// With --node, the owned browser runtime needs these too.
constexpr const char* kOwnedRuntimeOptions[] = {"--node-version", "--node-licence", "--owned-runtime-pins-source"};
constexpr const char* kPublicKeyOptions[] = {"--public-key-source", "--signing-key", "--namespace", "--function"};
constexpr const char* kApplicationSigningOptions[] = {"--sign-application", "--signing-key", "--application-package"};

std::optional<std::map<std::string, std::string>> parseOptions(int argc, char** argv,
                                                               std::span<const char* const> expected,
                                                               std::span<const char* const> optional) {
  std::map<std::string, std::string> options;
  for (int index = 1; index + 1 < argc; index += 2) options[argv[index]] = argv[index + 1];
  if (argc % 2 == 0) return std::nullopt;
  std::size_t known = 0;
  for (const char* option : expected) {
    if (!options.contains(option)) return std::nullopt;
    ++known;
  }
  for (const char* option : optional) known += options.contains(option) ? 1 : 0;
  if (known != options.size()) return std::nullopt;
  if (options.contains("--node")) {
    for (const char* option : kOwnedRuntimeOptions) {
      if (!options.contains(option)) return std::nullopt;
    }
  }
  return options;
}

std::string optionOrEmpty(const std::map<std::string, std::string>& options, const std::string& name) {
  const auto found = options.find(name);
  return found == options.end() ? std::string() : found->second;
}

int fail(const std::string& reason) {
  std::fprintf(stderr, "stage_runtime_package: %s\n", reason.c_str());
  return 1;
}

int writeSource(const std::string& path, const std::string& source) {
  if (auto written = foundation::writeFileAtomically(path, source, {.mode = 0644}); !written) {
    return fail(written.error().describe());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool publicKeyOnly = argc > 1 && std::string_view(argv[1]) == "--public-key-source";
  const bool applicationSigning = argc > 1 && std::string_view(argv[1]) == "--sign-application";
  const std::span<const char* const> expected = publicKeyOnly        ? std::span<const char* const>(kPublicKeyOptions)
                                                : applicationSigning ? std::span<const char* const>(kApplicationSigningOptions)
                                                                     : std::span<const char* const>(kOptions);
  const std::span<const char* const> optional = publicKeyOnly || applicationSigning
                                                    ? std::span<const char* const>()
                                                    : std::span<const char* const>(kOptionalOptions);
  const auto options = parseOptions(argc, argv, expected, optional);
  if (!options) {
    std::string usage = "usage: stage_runtime_package";
    for (const char* option : expected) usage += std::string(" ") + option + " <value>";
    for (const char* option : optional) usage += std::string(" [") + option + " <value>]";
    return fail(usage);
  }
  const auto& option = *options;

  const auto keys = loadOrCreateSigningKey(option.at("--signing-key"));
  if (!keys) return fail(keys.error().reason);
  if (publicKeyOnly) {
    return writeSource(option.at("--public-key-source"),
                       publicKeySource(keys->publicKey, option.at("--namespace"), option.at("--function")));
  }
  if (applicationSigning) {
    const auto listed =
        signApplicationIntoManifest(*keys, option.at("--application-package"), option.at("--sign-application"));
    return listed ? 0 : fail(listed.error().reason);
  }
  RuntimePackageInputs inputs{option.at("--app-server"), option.at("--code-mode-host"), option.at("--rg"),
                              option.at("--zsh"), option.at("--resources"), option.at("--application-version"),
                              option.at("--computer-program-worker"), option.at("--native-host"),
                              option.at("--browser-program-provider"),
                              optionOrEmpty(option, "--owned-browser-worker"),
                              optionOrEmpty(option, "--browser-lifecycle"),
                              {optionOrEmpty(option, "--node"), optionOrEmpty(option, "--node-version"),
                               optionOrEmpty(option, "--node-licence"),
                               optionOrEmpty(option, "--owned-runtime-scripts")}};
  inputs.responsesRelay = optionOrEmpty(option, "--responses-relay");
  inputs.vodidudLogin = optionOrEmpty(option, "--vodidud-login");
  const auto staged = stageRuntimePackage(inputs, *keys, kPackagedArchitecture, option.at("--application-package"));
  if (!staged) return fail(staged.error().reason);
  if (staged->ownedRuntime) {
    if (const int written = writeSource(option.at("--owned-runtime-pins-source"), ownedRuntimePinsSource(*staged->ownedRuntime));
        written != 0) {
      return written;
    }
  }
  return writeSource(option.at("--generated-source"), packagedRuntimeSource(*staged));
}
