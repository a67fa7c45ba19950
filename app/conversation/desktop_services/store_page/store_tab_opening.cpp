#include "app/conversation/desktop_services/store_page/store_tab_opening.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <memory>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/browser_installation/chrome_installation_inspection.hpp"
#include "platform/child_process.hpp"

extern char** environ;

namespace wayfern {
namespace {

std::string_view trimmedPath(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  return path;
}

std::unexpected<ConversationBrowserStoreOpenFailure> outcomeUnknown() {
  return std::unexpected(
      ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::storeOpenOutcomeUnknown, 0});
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

// The verified program, opened and proven to be the very file the browser runs, so the file started is
// the file proven.
std::optional<platform::ExecutableFile> openRunningProgram(const VerifiedSourceChrome& chrome, std::int32_t processID) {
  auto file = std::make_shared<foundation::UniqueDescriptor>(::open(chrome.program.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat opened {};
  struct stat running {};
  const auto runningPath = "/proc/" + std::to_string(processID) + "/exe";
  if (!file->isOpen() || ::fstat(file->get(), &opened) != 0 || ::stat(runningPath.c_str(), &running) != 0 ||
      opened.st_dev != running.st_dev || opened.st_ino != running.st_ino) {
    return std::nullopt;
  }
  return platform::ExecutableFile(std::move(file), chrome.program);
}

// Whether the browser of `processID` holds `directory` as its user data: Chrome's singleton lock there is
// a link to "<host>-<process ID>".
bool holdsUserData(const std::filesystem::path& directory, std::int32_t processID) {
  std::error_code error;
  const auto lock = std::filesystem::read_symlink(directory / "SingletonLock", error).string();
  return !error && lock.ends_with("-" + std::to_string(processID));
}

// The user-data directory the running browser holds. Its arguments name it; a browser that rewrote its
// argument area into one line leaves the name's end unknown (it may hold spaces), so each cut at a space
// is tried against the singleton lock; the default directory when no argument names one.
std::optional<std::string> runningUserDataDirectory(const std::vector<std::string>& arguments, std::int32_t processID,
                                                    const platform::ChromeDistribution& distribution) {
  const auto defaultDirectory = platform::defaultUserDataDirectory(distribution).string();
  std::vector<std::string> candidates;
  if (arguments.size() > 1) {
    if (auto named = platform::resolveChromeUserDataDirectory(arguments, defaultDirectory))
      candidates.push_back(*named);
  } else if (!arguments.empty()) {
    constexpr std::string_view kOption = " --user-data-dir=";
    const auto& line = arguments.front();
    if (const auto at = line.find(kOption); at != std::string::npos) {
      const auto value = std::string_view(line).substr(at + kOption.size());
      for (auto end = value.find(' '); end != std::string_view::npos; end = value.find(' ', end + 1)) {
        candidates.emplace_back(value.substr(0, end));
      }
      candidates.emplace_back(value);
    } else {
      candidates.push_back(defaultDirectory);
    }
  }
  for (const auto& candidate : candidates) {
    if (candidate.starts_with('/') && holdsUserData(candidate, processID)) return candidate;
  }
  return std::nullopt;
}

// Whether the browser runs without its sandbox, from its arguments or their one line.
bool runsWithoutSandbox(const std::vector<std::string>& arguments) {
  constexpr std::string_view kOption = "--no-sandbox";
  return std::ranges::any_of(arguments, [&](const std::string& argument) {
    for (auto at = argument.find(kOption); at != std::string::npos; at = argument.find(kOption, at + 1)) {
      const auto after = at + kOption.size();
      if ((at == 0 || argument[at - 1] == ' ') && (after == argument.size() || argument[after] == ' ')) return true;
    }
    return false;
  });
}

}  // namespace

bool storeURLMatches(std::string_view text, std::string_view storePage) {
  const auto candidate = boost::urls::parse_uri_reference(text);
  const auto expected = boost::urls::parse_uri_reference(storePage);
  if (!candidate || !expected) return false;
  const auto sameIgnoringCase = [](bool hasA, std::string_view a, bool hasB, std::string_view b) {
    return hasA == hasB && foundation::text::lowercased(a) == foundation::text::lowercased(b);
  };
  return sameIgnoringCase(candidate->has_scheme(), candidate->scheme(), expected->has_scheme(), expected->scheme()) &&
         sameIgnoringCase(candidate->has_authority(), candidate->encoded_host(), expected->has_authority(),
                          expected->encoded_host()) &&
         trimmedPath(candidate->encoded_path()) == trimmedPath(expected->encoded_path());
}

StoreOpenStep launchStoreTab(const VerifiedSourceChrome& chrome, std::int32_t processID, const std::string& storePage) {
  const auto arguments = platform::readProcessArguments(platform::systemProcessTable(), processID);
  if (!arguments) return outcomeUnknown();
  const auto userData = runningUserDataDirectory(*arguments, processID, *chrome.distribution);
  const auto program = openRunningProgram(chrome, processID);
  if (!userData || !program) return outcomeUnknown();
  std::vector<std::string> launch{"--user-data-dir=" + *userData};
  if (runsWithoutSandbox(*arguments)) launch.emplace_back("--no-sandbox");
  launch.push_back(storePage);
  auto child = platform::ChildProcess::spawn(*program, launch, processEnvironment(), platform::ProcessGroup::own,
                                             platform::StandardErrorTarget::nullDevice);
  if (!child) return outcomeUnknown();
  child->closeStandardInput();
  child->closeStandardOutput();
  const auto ended = child->waitForExit(kStoreTabTimeLimit);
  if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited || (*ended)->status != 0) {
    return outcomeUnknown();
  }
  return {};
}

std::optional<std::string> readWindowDocument(platform::AccessibilityClient& accessibility,
                                              const platform::AccessibilityElement& window) {
  for (const std::string_view attribute : {"AXURL", "AXDocument"}) {
    const auto value = accessibility.copyAttributeValue(window, attribute);
    if (!value) continue;
    if (const auto* url = value->as<platform::AccessibilityURL>(); url != nullptr && !url->text.empty())
      return url->text;
    if (const auto* text = value->as<std::string>(); text != nullptr && !text->empty()) return *text;
  }
  return std::nullopt;
}

}  // namespace wayfern
