// The permission requests and the guide they start, on the test's io_context and virtual clock: a
// scripted permission provider and settings desktop, a real observation controller over scripted
// sources, and a recording stand-in for the panel.
#include "app/home_settings/permission_guide/application/system_permission_guide_application_service.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "app/home_settings/permission_guide/application/system_permission_requests.hpp"
#include "app/home_settings/permission_guide/coordinator/testing/permission_guide_coordinator_fixture.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Authorization = SystemPermissionAuthorization;
using RequestFailure = SystemPermissionRequestFailure;
using GuideFailure = SystemPermissionGuideApplicationFailure;

constexpr const char* kSettingsIdentity = "org.corvane.SettingsFixture";
// The coordinator fixture's settings window.
constexpr WindowIdentity kGuidedSettingsWindow{812, 4410};
constexpr SystemPermissionSnapshot kNothingGranted{Authorization::notGranted, Authorization::notGranted};

// Answers each request with the next scripted answer; the snapshot is what the system reads now.
class ScriptedPermissionProvider final : public SystemPermissionProviding {
 public:
  using Answer = std::expected<SystemPermissionSnapshot, RequestFailure>;
  SystemPermissionSnapshot currentSnapshot() override { return current; }
  Answer requestAccessibilityTrust() override { return next("accessibility"); }
  Answer requestScreenCaptureAccess() override { return next("screen capture"); }

  SystemPermissionSnapshot current = kNothingGranted;
  std::deque<Answer> answers;
  std::vector<std::string> requests;

 private:
  Answer next(std::string what) {
    requests.push_back(std::move(what));
    if (answers.empty()) return current;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// The settings application comes to the front once `open` is called, with the fixture's window 812.
class GuideSettingsDesktop final : public platform::FrontmostApplicationReading,
                                      public OnScreenWindowOrderingSource {
 public:
  std::optional<platform::FrontmostApplication> frontmostApplication() override {
    if (!settingsOpen) return platform::FrontmostApplication{500, "org.example.Editor"};
    return platform::FrontmostApplication{kGuidedSettingsWindow.processID,
                                          kSettingsIdentity};
  }
  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> queryOnScreenOrder(
      std::chrono::nanoseconds, bool) override {
    OnScreenWindowCandidate candidate;
    candidate.identity = kGuidedSettingsWindow;
    candidate.frame = {{200, 150, 780, 640}, WindowCoordinateSpace::windowServerGlobalTopLeft};
    candidate.isOnScreen = true;
    co_return OnScreenWindowOrderSnapshot{{candidate}, {}};
  }
  bool settingsOpen = false;
};

class PermissionGuideApplicationTest : public testing::PermissionGuideCoordinatorFixture,
                                       public WindowObservationControllerCreating,
                                       public PermissionGuidePanelMaking {
 protected:
  void SetUp() override {}
  void TearDown() override {
    guide.reset();
    io.poll();
    PermissionGuideCoordinatorFixture::TearDown();
  }

  std::shared_ptr<WindowObservationController> makeController(WindowIdentity identity) override {
    EXPECT_EQ(identity, kTarget);
    ControllerTestFixture::makeController();
    return controller;
  }
  std::shared_ptr<PermissionGuidePresenting> makePanel(PermissionGuidePanelRequest request) override {
    panels.push_back(request);
    presenter = std::make_shared<testing::RecordingPermissionGuidePresenter>(request.surfaceID);
    presenters.push_back(presenter);
    return presenter;
  }

  SystemPermissionGuideApplicationService compose(
      SystemPermissionGuideApplication::ObservationFactory factory = nullptr,
      const SystemPermissionGuideConfiguration& configuration = {}) {
    if (factory && !*factory) factory = std::shared_ptr<WindowObservationControllerCreating>(self(), this);
    return SystemPermissionGuideApplicationService::make(
        {io.get_executor(), std::shared_ptr<OnScreenWindowOrderingSource>(self(), &desktop),
         std::shared_ptr<platform::FrontmostApplicationReading>(self(), &desktop),
         testing::deferredAccessibilityCallLanes(io.get_executor())(), kSettingsIdentity, &clock},
        std::move(factory), std::shared_ptr<PermissionGuidePanelMaking>(self(), this), configuration);
  }
  // The fixture owns what the guide borrows.
  static std::shared_ptr<void> self() { return {}; }

  void composeRequests() {
    guide = compose().application();
    ASSERT_NE(guide, nullptr);
    requests.emplace(SystemPermissionRequests::Dependencies{
        &provider, guide, "file:///usr/share/applications/corvane-talvo.desktop", nullptr,
        [this](SystemPermissionSnapshot snapshot) { published.push_back(snapshot); },
        [this](std::optional<RequestFailure> failure) { storedFailure = failure; },
        [this](std::string name, TelemetryParameters parameters) {
          const std::string* type = foundation::findString(parameters, "permission_type");
          events.push_back(name + " " + (type ? *type : std::string("-")) + " " + std::to_string(parameters.size()));
        }});
  }
  // A request whose answer is `answer`; the settings come to the front as the system opens them.
  void request(SystemPermissionGuideKind kind, ScriptedPermissionProvider::Answer answer) {
    provider.answers.push_back(answer);
    desktop.settingsOpen = answer.has_value();
    kind == SystemPermissionGuideKind::accessibility ? requests->promptForAccessibilityTrust()
                                                     : requests->promptForScreenCaptureAccess();
    io.poll();
  }
  void present(SystemPermissionGuideApplication& application, SystemPermissionGuideKind kind) {
    application.presentGuide(kind, "file:///app.desktop", nullptr);
    io.poll();
  }
  // The resolver's next look (the settings were not in front at the first); the coordinator starts.
  void resolve() { advance(50ms); }
  void advance(std::chrono::nanoseconds span) { clock.advance(span, [this] { io.poll(); }); }
  bool idle() const { return !guide->requestID() && !guide->requestedPermission() && !guide->isResolving() &&
                             !guide->coordinator(); }

  ScriptedPermissionProvider provider;
  GuideSettingsDesktop desktop;
  std::shared_ptr<SystemPermissionGuideApplication> guide;
  std::optional<SystemPermissionRequests> requests;
  std::vector<SystemPermissionSnapshot> published;
  std::optional<RequestFailure> storedFailure;
  std::vector<std::string> events;
  std::vector<PermissionGuidePanelRequest> panels;
  std::vector<std::shared_ptr<testing::RecordingPermissionGuidePresenter>> presenters;
};

TEST_F(PermissionGuideApplicationTest, AFailedRequestLogsStoresTheFailureAndPublishesTheSystemsSnapshot) {
  composeRequests();
  struct Case {
    SystemPermissionGuideKind kind;
    RequestFailure failure;
    const char* event;
  };
  const Case cases[] = {
      {SystemPermissionGuideKind::accessibility, RequestFailure::accessibilitySettingsURLUnavailable,
       "permission_request_failed accessibility 1"},
      {SystemPermissionGuideKind::accessibility, RequestFailure::accessibilitySettingsOpenRejected,
       "permission_request_failed accessibility 1"},
      {SystemPermissionGuideKind::screenCapture, RequestFailure::screenCaptureSettingsURLUnavailable,
       "permission_request_failed screen_capture 1"},
      {SystemPermissionGuideKind::screenCapture, RequestFailure::screenCaptureSettingsOpenRejected,
       "permission_request_failed screen_capture 1"},
  };
  // Granted meanwhile: the reading, not the request, says so.
  provider.current = {Authorization::granted, Authorization::notGranted};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(int(testCase.failure));
    events.clear();
    published.clear();
    request(testCase.kind, std::unexpected(testCase.failure));
    EXPECT_EQ(events, std::vector<std::string>{testCase.event});
    EXPECT_EQ(published, std::vector<SystemPermissionSnapshot>{provider.current});
    EXPECT_EQ(storedFailure, testCase.failure);
    EXPECT_TRUE(idle());
  }
  EXPECT_TRUE(panels.empty());
}

TEST_F(PermissionGuideApplicationTest, AGrantedAnswerClearsTheFailureAndShowsNoGuide) {
  composeRequests();
  storedFailure = RequestFailure::accessibilitySettingsOpenRejected;
  const SystemPermissionSnapshot granted{Authorization::granted, Authorization::granted};
  request(SystemPermissionGuideKind::accessibility, granted);
  request(SystemPermissionGuideKind::screenCapture, granted);
  EXPECT_EQ(published, (std::vector<SystemPermissionSnapshot>{granted, granted}));
  EXPECT_EQ(storedFailure, std::nullopt);
  EXPECT_TRUE(events.empty());
  advance(1s);
  EXPECT_TRUE(idle());
  EXPECT_TRUE(panels.empty());
}

TEST_F(PermissionGuideApplicationTest, TheGuideShowsBesideTheSettingsWindowUntilReplacedThenUntilGranted) {
  composeRequests();
  request(SystemPermissionGuideKind::screenCapture, kNothingGranted);
  EXPECT_EQ(provider.requests, std::vector<std::string>{"screen capture"});
  // The settings are in front at the first look.
  ASSERT_NE(guide->coordinator(), nullptr);
  EXPECT_FALSE(guide->isResolving());
  EXPECT_TRUE(guide->coordinator()->isRunning());
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].permission, SystemPermissionGuideKind::screenCapture);
  EXPECT_EQ(panels[0].applicationURI, "file:///usr/share/applications/corvane-talvo.desktop");
  showWindowAt(200, 150);
  activateSettings();
  EXPECT_EQ(presenters[0]->log(), Log{"#0 visible (488, 174, 480, 96)"});

  // Asking for Accessibility ends the Screen Recording guide before the system is asked again.
  const auto first = guide->coordinator();
  provider.answers.push_back(kNothingGranted);
  guide->dismissGuide(PermissionGuidePresentationCompletion::replaced{});
  EXPECT_EQ(presenters[0]->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden targetChanged", "close"}));
  request(SystemPermissionGuideKind::accessibility, kNothingGranted);
  EXPECT_TRUE(first->isFinished());
  EXPECT_EQ(guide->requestedPermission(), SystemPermissionGuideKind::accessibility);
  resolve();
  ASSERT_EQ(panels.size(), 2u);
  showWindowAt(200, 150);
  activateSettings();
  EXPECT_EQ(presenters[1]->log(), Log{"#0 visible (488, 174, 480, 96)"});

  // Screen Recording granted does not end an Accessibility guide; Accessibility granted does.
  const auto second = guide->coordinator();
  guide->dismissIfGranted({Authorization::notGranted, Authorization::granted});
  EXPECT_FALSE(second->isFinished());
  guide->dismissIfGranted({Authorization::granted, Authorization::notGranted});
  EXPECT_TRUE(second->isFinished());
  EXPECT_EQ(presenters[1]->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden coordinatorStopped", "close"}));
  EXPECT_TRUE(idle());
}

TEST_F(PermissionGuideApplicationTest, ANewRequestWhileTheFirstStillResolvesIgnoresTheFirstsWindow) {
  composeRequests();
  desktop.settingsOpen = false;
  provider.answers.push_back(kNothingGranted);
  requests->promptForAccessibilityTrust();
  io.poll();
  const auto firstRequest = guide->requestID();
  request(SystemPermissionGuideKind::screenCapture, kNothingGranted);
  EXPECT_NE(guide->requestID(), firstRequest);
  resolve();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].permission, SystemPermissionGuideKind::screenCapture);
  EXPECT_EQ(guide->coordinator()->requestID(), *guide->requestID());
}

TEST_F(PermissionGuideApplicationTest, DismissingWhileResolvingCancelsAndAWindowFoundAfterwardsIsIgnored) {
  composeRequests();
  desktop.settingsOpen = false;
  present(*guide, SystemPermissionGuideKind::accessibility);
  advance(200ms);
  ASSERT_TRUE(guide->isResolving());
  guide->dismissGuide(PermissionGuidePresentationCompletion::userDismissed{});
  EXPECT_TRUE(idle());
  desktop.settingsOpen = true;
  advance(1s);
  EXPECT_TRUE(panels.empty());
  EXPECT_TRUE(idle());
}

TEST_F(PermissionGuideApplicationTest, PressingTheDismissButtonTwiceFinishesThePresentationOnce) {
  composeRequests();
  request(SystemPermissionGuideKind::accessibility, kNothingGranted);
  resolve();
  showWindowAt(200, 150);
  activateSettings();
  ASSERT_EQ(panels.size(), 1u);
  const auto presentation = guide->coordinator();
  panels[0].dismiss();
  panels[0].dismiss();
  EXPECT_TRUE(presentation->isFinished());
  EXPECT_EQ(presenters[0]->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden userClosed", "close"}));
  EXPECT_TRUE(idle());
}

TEST_F(PermissionGuideApplicationTest, ClosingTheSettingsWindowEndsTheGuide) {
  composeRequests();
  request(SystemPermissionGuideKind::accessibility, kNothingGranted);
  resolve();
  showWindowAt(200, 150);
  activateSettings();
  windowServer->send(WindowObservationEvent::targetClosed{kTarget, testing::evidenceOf(Source::windowServer)});
  io.poll();
  EXPECT_EQ(presenters[0]->log(), (Log{"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "close"}));
  EXPECT_TRUE(idle());
}

TEST_F(PermissionGuideApplicationTest, ARequestThatCannotRunEndsSilentlyAndLeavesTheGuideIdle) {
  // The settings never come to the front: the resolver gives up after 3 s.
  composeRequests();
  desktop.settingsOpen = false;
  present(*guide, SystemPermissionGuideKind::accessibility);
  advance(2900ms);
  EXPECT_TRUE(guide->isResolving());
  advance(200ms);
  EXPECT_TRUE(idle());

  // The observation cannot start.
  desktop.settingsOpen = true;
  windowServer->failNextObserve(WindowObservationSourceError::permissionDenied{WindowEvidenceSource::windowServer});
  present(*guide, SystemPermissionGuideKind::accessibility);
  resolve();
  ASSERT_EQ(presenters.size(), 1u);
  EXPECT_EQ(presenters[0]->log(), Log{"close"});
  EXPECT_TRUE(idle());

  // No observation controller could be composed.
  const WindowObservationControllerCreationFailure noFactory = WindowObservationControllerCreationFailure::sourceConfiguration{
      WindowEvidenceSource::windowServer, WindowObservationSourceConfigurationFailure::nonPositiveSamplingInterval{0s}};
  auto withoutFactory = compose(std::unexpected(noFactory)).application();
  present(*withoutFactory, SystemPermissionGuideKind::screenCapture);
  resolve();
  EXPECT_EQ(presenters.size(), 1u);
  EXPECT_FALSE(withoutFactory->requestID());
  EXPECT_FALSE(withoutFactory->isResolving());
}

TEST_F(PermissionGuideApplicationTest, CompositionRefusesItsOwnConfigurationsFailures) {
  EXPECT_NE(compose().application(), nullptr);
  SystemPermissionGuideConfiguration badResolver;
  badResolver.resolverPollingInterval = 0s;
  EXPECT_EQ(std::get<SystemPermissionGuideApplicationService::unavailable>(compose(nullptr, badResolver).value).failure,
            GuideFailure{GuideFailure::resolverConfiguration{
                MacOSSystemSettingsWindowResolverConfigurationFailure::nonPositivePollingInterval{0s}}});
  SystemPermissionGuideConfiguration badPlacement;
  badPlacement.placement.height = 0;
  EXPECT_EQ(std::get<SystemPermissionGuideApplicationService::unavailable>(compose(nullptr, badPlacement).value).failure,
            GuideFailure{GuideFailure::placementConfiguration{
                PermissionGuidePlacementConfigurationFailure::nonPositiveHeight{0}}});
}

TEST_F(PermissionGuideApplicationTest, WithoutTheGuideRequestsStillAskTheSystem) {
  SystemPermissionRequests withoutGuide({&provider, nullptr, "file:///app.desktop", nullptr,
                                         [this](SystemPermissionSnapshot snapshot) { published.push_back(snapshot); },
                                         [this](std::optional<RequestFailure> failure) { storedFailure = failure; },
                                         [](std::string, TelemetryParameters) {}});
  withoutGuide.promptForAccessibilityTrust();
  withoutGuide.promptForScreenCaptureAccess();
  EXPECT_EQ(provider.requests, (std::vector<std::string>{"accessibility", "screen capture"}));
  EXPECT_EQ(published, (std::vector<SystemPermissionSnapshot>{kNothingGranted, kNothingGranted}));
}

}  // namespace
}  // namespace wayfern
