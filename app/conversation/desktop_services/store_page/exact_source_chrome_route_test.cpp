// The exact-window route over the simulated desktop and accessibility, with a Chrome of the test's own: a
// real process running a program that records what it was started with, so the identity rule and the
// tab's handing over are the real ones. Time is virtual: the focus wait and the document wait are exact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"
#include "app/conversation/desktop_services/store_page/store_tab_opening.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {

// Failures print as their codes, with the error number when there is one.
void PrintTo(const ConversationBrowserConnectionSetupFailure& failure, std::ostream* out) {
  *out << failure.code();
  if (failure.storeOpenFailure && failure.storeOpenFailure->errorNumber)
    *out << " (" << *failure.storeOpenFailure->errorNumber << ")";
}

namespace {

using namespace std::chrono_literals;
using platform::AccessibilityValue;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using StoreFailure = ConversationBrowserStoreOpenFailure;
using Result = std::expected<void, SetupFailure>;

constexpr std::uint32_t kSourceWindow = 0x400002;
constexpr std::uint32_t kOtherWindow = 0x40000c;
constexpr const char* kChromeForTesting = "com.google.chrome.for.testing";
constexpr const char* kStorePage =
    "https://store.corvane-talvo.invalid/detail/corvane-zurirevi/abcdefghijklmnop?hl=en&utm_source=ext_sidebar";
constexpr platform::DesktopRect kSourceFrame{40, 30, 900, 700};

SetupFailure storeFailure(StoreFailure::Case kind, std::optional<std::int32_t> code = std::nullopt) {
  return {SetupFailure::Case::storeOpen, std::nullopt, StoreFailure{kind, code}};
}

// The failure an open ended with; none when it succeeded.
std::optional<SetupFailure> failureOf(const Result& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The recording program, copied where every folder above it is root's and closed to others, as the
// identity rule asks of a browser's program: the build tree may lie under the world-writable /tmp.
class RootHeldRecordingChrome {
 public:
  RootHeldRecordingChrome() {
    std::string pattern = "/run/corvane-talvo-store-page-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const auto copy = folder_ / "recording-chrome";
    std::error_code error;
    std::filesystem::copy_file(foundation::testing::buildPath("STORE_PAGE_RECORDING_CHROME"), copy, error);
    std::filesystem::permissions(copy, std::filesystem::perms(0755), error);
    if (!error) program_ = copy;
  }
  ~RootHeldRecordingChrome() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  RootHeldRecordingChrome(const RootHeldRecordingChrome&) = delete;
  RootHeldRecordingChrome& operator=(const RootHeldRecordingChrome&) = delete;

  // Empty when it could not be copied.
  const std::filesystem::path& program() const { return program_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

class ExactSourceChromeRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "the source Chrome's program must be owned by root, as the tests' is only when they run as root";
    recording_.emplace();
    ASSERT_FALSE(recording_->program().empty()) << "cannot copy the recording program into /run";
    reset();
  }

  // A new world: the Chrome process, its two windows (the source in front of the other, both named by
  // `applicationID`), their elements, and another application frontmost.
  void reset(const std::string& applicationID = kChromeForTesting) {
    chrome_.reset();
    accessibility_.reset();
    desktop_.reset();
    std::filesystem::remove(log());
    applicationID_ = applicationID;
    handedTo_.reset();
    closeWhenShown_ = false;
    shown_ = false;
    desktop_ = std::make_unique<platform::SimulatedDesktop>(&clock_);
    accessibility_ = std::make_unique<platform::SimulatedAccessibility>(&clock_, desktop_.get());
    ::setenv("STORE_PAGE_RECORDING_CHROME_LOG", log().c_str(), 1);
    auto chrome = platform::ChildProcess::spawn(recording_->program(), {"--stay", "--user-data-dir=" + profile()}, {},
                                                platform::ProcessGroup::own, platform::StandardErrorTarget::nullDevice);
    ASSERT_TRUE(chrome);
    chrome_.emplace(std::move(*chrome));
    // Until it holds its profile's lock, it is not yet the browser of that profile the route proves.
    ASSERT_EQ(foundation::testing::PipeReader(chrome_->standardOutput()).readLine(), "ready");
    processID_ = chrome_->processID();
    testingRow_ = {kChromeForTesting, {recording_->program().string()}, "", "chromium", "Chromium"};
    googleRow_ = {"com.google.Chrome", {recording_->program().string()}, "coreutils", "google-chrome", "Google Chrome"};
    identities_ = {&googleRow_, &testingRow_, true};

    desktop_->addWindow(windowOf(kOtherWindow, {0, 0, 800, 600}));
    desktop_->addWindow(windowOf(kSourceWindow, kSourceFrame));
    desktop_->setFrontmostApplication(1);  // another application is in front
    application_ = accessibility_->addApplication(processID_);
    source_ = accessibility_->addWindowElement(processID_, kSourceWindow);
    other_ = accessibility_->addWindowElement(processID_, kOtherWindow);
    accessibility_->setAttribute(application_, "AXWindows", AccessibilityValue::elements({source_, other_}));
    focus(other_);
    accessibility_->setAttribute(source_, "AXTitle", AccessibilityValue::string("Shop - Chromium"));
    accessibility_->setAttribute(source_, "AXURL", AccessibilityValue::url("https://site-a.test/shop"));
    accessibility_->setAttribute(other_, "AXURL", AccessibilityValue::url("https://site-b.test/news"));
    accessibility_->setActions(source_, {"AXRaise"});
    // Raising the window focuses it, as the window manager's activation does.
    accessibility_->setActionEffect(source_, "AXRaise", [this] {
      focus(source_);
      return platform::AccessibilityResult<void>{};
    });
  }

  platform::SimulatedWindow windowOf(std::uint32_t windowID, platform::DesktopRect frame) const {
    platform::SimulatedWindow window;
    window.windowID = windowID;
    window.ownerProcessID = processID_;
    window.bounds = frame;
    window.title = "Chromium";
    window.applicationID = applicationID_;
    return window;
  }

  void focus(const platform::AccessibilityElement& window) {
    accessibility_->setAttribute(application_, "AXFocusedWindow", AccessibilityValue::element(window));
    accessibility_->setAttribute(application_, "AXMainWindow", AccessibilityValue::element(window));
  }

  // The source window's record as the window server might give it.
  void overrideSourceRecord(platform::DesktopRect frame, std::int64_t layer = 0) {
    namespace key = platform::window_record_key;
    desktop_->overrideWindowRecord(kSourceWindow,
                                   platform::RecordValue::dictionary(
                                       {{std::string(key::windowNumber), platform::RecordValue::integer(kSourceWindow)},
                                        {std::string(key::ownerPID), platform::RecordValue::integer(processID_)},
                                        {std::string(key::layer), platform::RecordValue::integer(layer)},
                                        {std::string(key::isOnScreen), platform::RecordValue::boolean(true)},
                                        {std::string(key::bounds), platform::boundsRecord(frame)}}));
  }

  ConversationBrowserStoreOpenSource source() const {
    return {kSourceWindow, processID_, "Chromium", kChromeForTesting};
  }

  MacOSConversationBrowserStoreOpener opener() {
    return MacOSConversationBrowserStoreOpener(
        clock_,
        {.storeHost = "store.corvane-talvo.invalid",
         .extensionStoreIdentifier = "abcdefghijklmnop",
         .desktop = [desktop = std::make_shared<const StoreOpenerDesktop>(StoreOpenerDesktop{
                         *desktop_, *desktop_, *desktop_, *desktop_, *accessibility_, blocking_})] { return desktop; },
         .blocking = &blocking_,
         .chromeIdentities = identities_});
  }

  // Runs the open on the virtual clock, moving time only while the route sleeps. The simulated Chrome
  // shows a page it was handed in the window `handedTo` names (its active window unless set).
  Result open(ConversationBrowserStoreOpenSource from, std::chrono::milliseconds left = 30s,
              std::optional<SetupFailure> notWanted = std::nullopt, const std::function<bool()>& cancelWhen = {},
              std::function<void()> whileAsked = {}) {
    auto route = opener();
    ConversationBrowserStoreOpenContext context{
        clock_.continuousNow() + left,
        [notWanted, whileAsked]() -> boost::asio::awaitable<std::optional<SetupFailure>> {
          if (whileAsked) whileAsked();
          co_return notWanted;
        }};
    boost::asio::io_context io;
    auto guard = boost::asio::make_work_guard(io);
    boost::asio::cancellation_signal cancel;
    std::optional<Result> result;
    started_ = clock_.continuousNow();
    boost::asio::co_spawn(io,
                          route.open({ConversationBrowserStoreOpenTarget::ExactSourceChrome{from}}, std::move(context)),
                          boost::asio::bind_cancellation_slot(
                              cancel.slot(), [&](std::exception_ptr, Result value) { result = std::move(value); }));
    bool cancelled = false;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!result && std::chrono::steady_clock::now() < end) {
      io.poll();
      showHandedPage();
      if (!cancelled && cancelWhen && cancelWhen()) {
        cancelled = true;
        cancel.emit(boost::asio::cancellation_type::terminal);
      } else if (clock_.pendingSleeperCount() > 0) {
        clock_.advance(10ms, [&] { io.poll(); });
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    EXPECT_TRUE(result.has_value()) << "the open never ended";
    elapsed_ = clock_.continuousNow() - started_;
    return result.value_or(std::unexpected(SetupFailure::of(SetupFailure::Case::cancelled)));
  }

  // The target's evidence; the io_context stands for the main context, which runs while it is read.
  BrowserChromeInstallationEvidence resolve(MacOSConversationBrowserStoreOpener& route,
                                            const ConversationBrowserStoreOpenTarget& target) {
    boost::asio::io_context io;
    auto evidence = boost::asio::co_spawn(io, route.resolveOpenTarget(target), boost::asio::use_future);
    io.run();
    return evidence.get();
  }

  void showHandedPage() {
    const auto lines = launches();
    if (lines.empty() || shown_) return;
    const auto page = lines.back().substr(lines.back().rfind(' ') + 1);
    const auto into = handedTo_.value_or(desktop_->activeWindow().value_or(0));
    if (into == 0) return;
    accessibility_->setAttribute(into == kSourceWindow ? source_ : other_, "AXURL", AccessibilityValue::url(page));
    if (closeWhenShown_) desktop_->closeWindow(into);
    shown_ = true;
  }

  std::vector<std::string> launches() const {
    std::vector<std::string> lines;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string documentOf(const platform::AccessibilityElement& window) {
    return readWindowDocument(*accessibility_, window).value_or("");
  }

  std::filesystem::path log() const { return directory_.path() / "launches.log"; }
  std::string profile() const { return (directory_.path() / "profile").string(); }

  foundation::testing::TemporaryDirectory directory_;
  std::optional<RootHeldRecordingChrome> recording_;
  foundation::VirtualClock clock_;
  std::unique_ptr<platform::SimulatedDesktop> desktop_;
  std::unique_ptr<platform::SimulatedAccessibility> accessibility_;
  foundation::BlockingExecutor blocking_{2};
  std::optional<platform::ChildProcess> chrome_;
  std::string applicationID_;
  std::int32_t processID_ = 0;
  platform::ChromeDistribution testingRow_;
  platform::ChromeDistribution googleRow_;
  SourceChromeIdentities identities_;
  platform::AccessibilityElement application_;
  platform::AccessibilityElement source_;
  platform::AccessibilityElement other_;
  std::optional<std::uint32_t> handedTo_;
  bool closeWhenShown_ = false;
  bool shown_ = false;
  foundation::ContinuousClock::time_point started_;
  foundation::ContinuousClock::duration elapsed_{};
};

TEST_F(ExactSourceChromeRouteTest, OpensTheStorePageAsATabOfExactlyTheSourceWindow) {
  ASSERT_TRUE(open(source()));
  EXPECT_EQ(launches(), std::vector<std::string>{"--user-data-dir=" + profile() + " " + kStorePage});
  EXPECT_EQ(desktop_->activeWindow(), kSourceWindow);
  EXPECT_EQ(documentOf(source_), kStorePage);
  EXPECT_EQ(documentOf(other_), "https://site-b.test/news");
}

// Everything that ends the request before the window is touched: nothing is activated, nothing started.
TEST_F(ExactSourceChromeRouteTest, ASourceThatCannotBeProvenIsRefusedBeforeAnythingHappens) {
  std::optional<platform::ChildProcess> sleeper;
  const SetupFailure noLongerActive = SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  const struct {
    const char* name;
    std::function<void(ConversationBrowserStoreOpenSource&)> change;
    SetupFailure expected;
    std::chrono::milliseconds left = 30s;
    std::optional<SetupFailure> notWanted = std::nullopt;
    std::string applicationID = kChromeForTesting;
  } cases[] = {
      {"the window closed", [&](auto&) { desktop_->closeWindow(kSourceWindow); },
       storeFailure(StoreFailure::Case::sourceWindowUnavailable)},
      {"another process", [](auto& from) { from.processID = ::getpid(); },
       storeFailure(StoreFailure::Case::sourceWindowOwnerMismatch)},
      {"another application", [](auto& from) { from.bundleIdentifier = "org.gnome.TextEditor"; },
       storeFailure(StoreFailure::Case::sourceWindowOwnerMismatch)},
      {"a panel above the windows", [&](auto&) { overrideSourceRecord(kSourceFrame, 3); },
       storeFailure(StoreFailure::Case::sourceWindowIneligible)},
      {"Chrome for Testing outside development", [&](auto&) { identities_.developmentBuild = false; },
       storeFailure(StoreFailure::Case::sourceChromeIdentityInvalid)},
      {"a process running another program",
       [&](auto& from) {
         sleeper.emplace(*platform::ChildProcess::spawn("/usr/bin/sleep", {"30"}, {}));
         desktop_->setWindowOwner(kSourceWindow, sleeper->processID());
         from.processID = sleeper->processID();
       },
       storeFailure(StoreFailure::Case::sourceChromeIdentityInvalid)},
      {"Google Chrome's program not in its package", [](auto& from) { from.bundleIdentifier = "com.google.Chrome"; },
       storeFailure(StoreFailure::Case::sourceChromeIdentityInvalid), 30s, std::nullopt, "com.google.Chrome"},
      {"no accessibility element",
       [&](auto&) { accessibility_->setAttribute(application_, "AXWindows", AccessibilityValue::elements({other_})); },
       storeFailure(StoreFailure::Case::accessibilityUnavailable)},
      {"past the deadline", [](auto&) {}, SetupFailure::of(SetupFailure::Case::deadlineExceeded), 0ms},
      {"no longer wanted", [](auto&) {}, noLongerActive, 30s, noLongerActive},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    reset(example.applicationID);
    identities_.developmentBuild = true;
    auto from = source();
    example.change(from);
    EXPECT_EQ(failureOf(open(from, example.left, example.notWanted)), example.expected);
    EXPECT_EQ(desktop_->callCount(platform::SimulatedDesktopOperation::activateWindow), 0u);
    EXPECT_TRUE(launches().empty());
  }
}

TEST_F(ExactSourceChromeRouteTest, AWindowThatNeverTakesTheFocusEndsAfterOneSecond) {
  accessibility_->setActionEffect(source_, "AXRaise", [] { return platform::AccessibilityResult<void>{}; });
  EXPECT_EQ(failureOf(open(source())), storeFailure(StoreFailure::Case::targetActivationFailed));
  EXPECT_GE(elapsed_, 1s);
  EXPECT_LT(elapsed_, 1s + 40ms);
  // The deadline cuts the wait short, as does a cancellation.
  EXPECT_EQ(failureOf(open(source(), 500ms)), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  EXPECT_LT(elapsed_, 520ms);
  EXPECT_EQ(failureOf(open(source(), 30s, std::nullopt, [&] { return clock_.continuousNow() - started_ >= 300ms; })),
            SetupFailure::of(SetupFailure::Case::cancelled));
  EXPECT_TRUE(launches().empty());
}

TEST_F(ExactSourceChromeRouteTest, TheFrontWindowMustBeTheWindowWithinOnePoint) {
  const struct {
    const char* name;
    std::function<void()> change;
    bool opens;
  } cases[] = {
      {"1.0 apart",
       [&] {
         overrideSourceRecord({kSourceFrame.x, kSourceFrame.y + 1.0, kSourceFrame.width, kSourceFrame.height});
       },
       true},
      {"1.5 apart",
       [&] {
         overrideSourceRecord({kSourceFrame.x, kSourceFrame.y + 1.5, kSourceFrame.width, kSourceFrame.height});
       },
       false},
      // Chrome's front window lies exactly on the source but is another window.
      {"another window on top",
       [&] {
         desktop_->moveWindow(kOtherWindow, {kSourceFrame.x, kSourceFrame.y});
         desktop_->resizeWindow(kOtherWindow, kSourceFrame.width, kSourceFrame.height);
         accessibility_->setActionEffect(source_, "AXRaise", [this] {
           focus(source_);
           desktop_->raiseWindow(kOtherWindow);
           return platform::AccessibilityResult<void>{};
         });
       },
       false},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    reset();
    example.change();
    const auto result = open(source());
    if (example.opens) {
      EXPECT_TRUE(result) << failureOf(result)->code();
    } else {
      EXPECT_EQ(failureOf(result), storeFailure(StoreFailure::Case::targetWindowMappingFailed));
      EXPECT_TRUE(launches().empty());
    }
  }
}

// The person may change windows while the route waits: after the last wait the window is examined again.
TEST_F(ExactSourceChromeRouteTest, TheWindowIsExaminedAgainAfterTheLastWait) {
  const struct {
    const char* name;
    std::function<void()> change;
    SetupFailure expected;
  } cases[] = {
      {"moved",
       [&] {
         desktop_->moveWindow(kSourceWindow, {kSourceFrame.x + 5, kSourceFrame.y});
       },
       storeFailure(StoreFailure::Case::targetWindowMappingFailed)},
      {"raised above the windows", [&] { overrideSourceRecord(kSourceFrame, 3); },
       storeFailure(StoreFailure::Case::sourceWindowIneligible)},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    reset();
    bool changed = false;
    // Once Chrome's front window has been read, the next liveness check is the last gate's.
    const auto afterFrontWindow = [&] {
      if (changed || desktop_->callCount(platform::SimulatedDesktopOperation::copyOnScreenWindowList) == 0) return;
      changed = true;
      example.change();
    };
    EXPECT_EQ(failureOf(open(source(), 30s, std::nullopt, {}, afterFrontWindow)), example.expected);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(launches().empty());
  }
}

// The tab may be open either way: nothing is undone.
TEST_F(ExactSourceChromeRouteTest, APageTheWindowDoesNotProvablyShowLeavesTheOutcomeUnknown) {
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"shown in the other window", [&] { handedTo_ = kOtherWindow; }},
      {"the window gone once shown", [&] { closeWhenShown_ = true; }},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    reset();
    example.change();
    EXPECT_EQ(failureOf(open(source())), storeFailure(StoreFailure::Case::storeOpenOutcomeUnknown, 0));
    EXPECT_EQ(launches().size(), 1u);
    EXPECT_GE(elapsed_, kStoreTabTimeLimit);
  }
}

TEST_F(ExactSourceChromeRouteTest, TheTargetsEvidenceNeedsTheWindowsTitle) {
  auto route = opener();
  const ConversationBrowserStoreOpenTarget target{ConversationBrowserStoreOpenTarget::ExactSourceChrome{source()}};
  EXPECT_NE(resolve(route, target).reason, "sourceWindowMetadataUnavailable");
  accessibility_->setAttributeError(source_, "AXTitle", platform::AccessibilityError::cannotComplete);
  const auto untitled = resolve(route, target);
  EXPECT_EQ(untitled.status, "unknown");
  EXPECT_EQ(untitled.reason, "sourceWindowMetadataUnavailable");
  desktop_->closeWindow(kSourceWindow);
  EXPECT_EQ(resolve(route, target).reason, "browserSetupSourceWindowUnavailable");
}

TEST_F(ExactSourceChromeRouteTest, TheTargetsEvidenceIsReadOffTheCallersThread) {
  // Both threads of the blocking executor are held: a read made there cannot answer yet, while the
  // caller's context stays free to run.
  std::promise<void> release;
  const auto held = release.get_future().share();
  blocking_.post([held] { held.wait(); });
  blocking_.post([held] { held.wait(); });
  auto route = opener();
  boost::asio::io_context io;
  auto evidence = boost::asio::co_spawn(
      io, route.resolveOpenTarget({ConversationBrowserStoreOpenTarget::ExactSourceChrome{source()}}),
      boost::asio::use_future);
  bool callerRan = false;
  boost::asio::post(io, [&] { callerRan = true; });
  io.run_for(300ms);
  EXPECT_TRUE(callerRan);
  EXPECT_EQ(evidence.wait_for(0s), std::future_status::timeout) << "the desktop was read on the caller's thread";
  release.set_value();
  io.restart();
  io.run();
  EXPECT_NE(evidence.get().reason, "sourceWindowMetadataUnavailable");
}

TEST(StoreURLMatching, ComparesSchemeHostAndPathOnly) {
  const struct {
    const char* url;
    bool matches;
  } cases[] = {
      {kStorePage, true},
      {"https://store.corvane-talvo.invalid/detail/corvane-zurirevi/abcdefghijklmnop/", true},
      {"HTTPS://Store.Corvane-Talvo.Invalid/detail/corvane-zurirevi/abcdefghijklmnop?hl=de", true},
      {"https://elsewhere.invalid/detail/corvane-zurirevi/abcdefghijklmnop", false},
      {"http://store.corvane-talvo.invalid/detail/corvane-zurirevi/abcdefghijklmnop", false},
      {"https://store.corvane-talvo.invalid/detail/corvane-zurirevi/other", false},
      {"https://store.corvane-talvo.invalid/detail/corvane-zurirevi/ABCDEFGHIJKLMNOP", false},
      {"https://[bad", false},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(storeURLMatches(example.url, kStorePage), example.matches) << example.url;
  }
}

}  // namespace
}  // namespace wayfern
