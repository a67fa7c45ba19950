#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/feedback/failure_evidence_capture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono;

const ResponseFeedbackEnvironment kEnvironment{"1.4.2", "1402", "en", "6.1.0", "#1 SMP", "x86_64", "production"};

FailureEvidenceCapture captureAt(system_clock::time_point instant) { return {instant, "Europe/Berlin", kEnvironment}; }

const system_clock::time_point kInstant = sys_days{2026y / 3 / 4} + 13h + 5min + 7s + 999ms;
const std::string kEvidence = "code: 42\nuser_input: my secret words\nmail: ann@example.test";

TEST(FailureFeedbackDraft, LaysOutAndRedactsTheEvidence) {
  const FailureFeedbackDraft draft("account", "sign_in", kEvidence, captureAt(kInstant));
  EXPECT_EQ(draft.category, "account");
  EXPECT_EQ(draft.details,
            "Failure stage: sign_in\n"
            "Diagnostic capture time: 2026-03-04T13:05:07Z\n"
            "Time zone: Europe/Berlin\n"
            "Corvane Talvo\nApp version: 1.4.2\nApp build: 1402\nEnvironment: production\nLinux: 6.1.0\n"
            "OS build: #1 SMP\nArchitecture: x86_64\nLanguage: en\nSource: talvo_mac_1.4.2\n"
            "\n--- Failure evidence ---\n"
            "code: 42\nuser_input: [已隐藏]\nmail: [已隐藏邮箱]\n"
            "\nFields absent from this evidence were not collected. Capture time is not the failure time.");
}

TEST(FailureFeedbackDraft, IdentityDigestsTheRawEvidenceAndIgnoresTheCaptureTime) {
  const FailureFeedbackDraft first("account", "sign_in", kEvidence, captureAt(kInstant));
  const FailureFeedbackDraft later("account", "sign_in", kEvidence, captureAt(kInstant + 90s));
  EXPECT_EQ(first.id, "196a585422160561910b6311d91ccf45190bda3d55eb2f88c785d1d2e4ec076e");
  EXPECT_EQ(later.id, first.id);
  EXPECT_NE(later.details, first.details);
  EXPECT_NE(later.details.find("Diagnostic capture time: 2026-03-04T13:06:37Z\n"), std::string::npos);
  EXPECT_EQ(FailureFeedbackDraft("account", "sign_in", "", captureAt(kInstant)).id,
            "218250c33c65740402be50ca308035d7769eaa8880cabc1307a971f986035e8a");
  EXPECT_NE(FailureFeedbackDraft("model_reply", "sign_in", kEvidence, captureAt(kInstant)).id, first.id);
}

TEST(FailureFeedbackDraft, CapturesNowOnThisMachine) {
  const auto before = floor<seconds>(system_clock::now());
  const FailureFeedbackDraft draft("model_reply", "turn", "code: 1", "zh-Hans");
  const auto after = system_clock::now();
  const auto capture = FailureEvidenceCapture::current("zh-Hans");
  EXPECT_FALSE(capture.timeZone.empty());
  EXPECT_EQ(capture.environment, ResponseFeedbackEnvironment::current("zh-Hans"));
  // The draft's own capture fell between the two readings of the clock.
  bool within = false;
  for (auto second = before; second <= after; second += 1s) {
    const FailureEvidenceCapture at{second, capture.timeZone, capture.environment};
    within = within || FailureFeedbackDraft("model_reply", "turn", "code: 1", at) == draft;
  }
  EXPECT_TRUE(within) << draft.details;
}

}  // namespace
}  // namespace wayfern
