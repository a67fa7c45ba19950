#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"

#include <sys/utsname.h>

#include <charconv>
#include <optional>

#include "app/shared_values/corvane_service_environment.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kUnknown = "unknown";
// Longer build texts are not what the system reports as a build.
constexpr std::size_t kMaximumSystemBuildBytes = 255;

std::string bundleString(const platform::InformationDictionary* bundle, std::string_view key) {
  std::optional<std::string> value = bundle ? bundle->string(key) : std::nullopt;
  return value ? std::move(*value) : std::string(kUnknown);
}

// Major, minor and patch of the kernel release ("6.1.0-18-amd64" gives "6.1.0"); a missing number is 0.
std::string systemVersionOf(std::string_view release) {
  std::string result;
  const char* position = release.data();
  const char* const end = release.data() + release.size();
  for (int index = 0; index < 3; ++index) {
    unsigned long number = 0;
    const auto [next, error] = std::from_chars(position, end, number);
    if (error == std::errc()) position = next;
    if (index > 0) result += '.';
    result += std::to_string(error == std::errc() ? number : 0);
    if (position < end && *position == '.') ++position;
    else position = end;
  }
  return result;
}

std::string systemBuildOf(std::string_view version) {
  if (version.empty() || version.size() > kMaximumSystemBuildBytes) return std::string(kUnknown);
  return foundation::text::replacingInvalidUTF8(version);
}

// The processor architecture this build runs on.
constexpr std::string_view kBuildArchitecture =
#if defined(__aarch64__)
    "arm64";
#elif defined(__x86_64__)
    "x86_64";
#else
#error "builds are made for arm64 and x86_64 only"
#endif

// A development build (what `./dev run` starts, against stand-ins) says so, so that a report from one is
// not taken for one from the released application.
constexpr CorvaneServiceEnvironment kBuildServiceEnvironment =
#ifdef NDEBUG
    CorvaneServiceEnvironment::production;
#else
    CorvaneServiceEnvironment::development;
#endif

}  // namespace

ResponseFeedbackEnvironment ResponseFeedbackEnvironment::current(std::string_view language) {
  return current(language, platform::mainPackageInformation());
}

ResponseFeedbackEnvironment ResponseFeedbackEnvironment::current(std::string_view language,
                                                                 const platform::InformationDictionary* bundle) {
  struct utsname system {};
  const bool known = ::uname(&system) == 0;
  return {
      .version = bundleString(bundle, "CFBundleShortVersionString"),
      .build = bundleString(bundle, "CFBundleVersion"),
      .language = std::string(language),
      .systemVersion = systemVersionOf(known ? system.release : ""),
      .systemBuild = known ? systemBuildOf(system.version) : std::string(kUnknown),
      .architecture = std::string(kBuildArchitecture),
      .serviceEnvironment = std::string(rawValue(kBuildServiceEnvironment)),
  };
}

std::string ResponseFeedbackEnvironment::diagnosticSummary() const {
  return "Corvane Talvo\nApp version: " + version + "\nApp build: " + build + "\nEnvironment: " + serviceEnvironment +
         "\nLinux: " + systemVersion + "\nOS build: " + systemBuild + "\nArchitecture: " + architecture +
         "\nLanguage: " + language + "\nSource: talvo_mac_" + version;
}

}  // namespace wayfern
