#include "app/windows/observation_model/window_evidence.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace {

TEST(WindowEvidence, RawValuesMatchExactly) {
  EXPECT_EQ(foundation::caseFromName<WindowEvidenceSource>("displaySystem"), WindowEvidenceSource::displaySystem);
  EXPECT_EQ(foundation::caseFromName<WindowEvidenceSource>("Accessibility"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<WindowEvidenceSource>("accessibility "), std::nullopt);
  EXPECT_EQ(foundation::caseName(WindowEvidenceSource::systemNotification), "systemNotification");
  EXPECT_EQ(foundation::caseFromName<WindowEvidenceReliability>("corroborated"),
            WindowEvidenceReliability::corroborated);
  EXPECT_EQ(foundation::caseFromName<WindowEvidenceReliability>("Provisional"), std::nullopt);
}

TEST(WindowEvidence, EvidencesDifferingOnlyInTheirIdentifierAreDifferent) {
  const WindowEvidence first = testing::evidenceOf(WindowEvidenceSource::windowServer);
  WindowEvidence second = first;
  EXPECT_EQ(first, second);
  second.id = foundation::Uuid::random();
  EXPECT_NE(first, second);
  EXPECT_EQ((std::unordered_set<WindowEvidence>{first, second, first}.size()), 2u);
}

TEST(WindowEvidence, ABundleListsItsPrimaryFirst) {
  const WindowEvidence accessibility = testing::evidenceOf(WindowEvidenceSource::accessibility);
  const WindowEvidence windowServer = testing::evidenceOf(WindowEvidenceSource::windowServer);
  const WindowEvidenceBundle bundle(accessibility, {windowServer});
  EXPECT_EQ(bundle.evidenceList(), (std::vector<WindowEvidence>{accessibility, windowServer}));
  EXPECT_EQ(bundle.sources(), (std::vector{WindowEvidenceSource::accessibility, WindowEvidenceSource::windowServer}));
}

TEST(WindowEvidenceDeathTest, ABundleWithTwoEvidencesOfOneSourceStopsTheProcess) {
  const WindowEvidence first = testing::evidenceOf(WindowEvidenceSource::accessibility);
  const WindowEvidence second = testing::evidenceOf(WindowEvidenceSource::accessibility);
  EXPECT_DEATH(WindowEvidenceBundle(first, {testing::evidenceOf(WindowEvidenceSource::workspace), second}),
               "two evidences of one source");
}

}  // namespace
}  // namespace wayfern
