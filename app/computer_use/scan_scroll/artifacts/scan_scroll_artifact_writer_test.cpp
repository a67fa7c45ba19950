#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ScanWriter = MacOSComputerScanScrollArtifactWriter;
using PageContinuity = MacOSComputerScanScrollTextAccumulator::Continuity;
using WriterFailureCase = ComputerScanScrollFailure::Case;
using WriterCaptureCase = ComputerCaptureFailure::Case;

::mode_t fileModeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ComputerCapturedWindow surfaceChangeWindow(std::uint32_t windowID, ComputerRelatedWindowKind kind) {
  ComputerCapturedWindow window;
  window.windowID = windowID;
  window.kind = kind;
  window.pngData = testing::rowCodedPng(20, 10, windowID);
  return window;
}

class ScanArtifactWriting : public ::testing::Test {
 protected:
  ScanWriter writer(ComputerArtifactDiskBudgeting& budget, bool includesAnchor = false) {
    return writer(budget, root.scrollScans, includesAnchor);
  }
  ScanWriter writer(ComputerArtifactDiskBudgeting& budget, const std::filesystem::path& scrollScans, bool includesAnchor = false) {
    auto made = ScanWriter::make(includesAnchor, scrollScans, budget);
    if (!made) throw std::runtime_error("no artefact folder");
    return std::move(*made);
  }
  ScanWriter writer() { return writer(root.budget); }

  // A 2-pixels-a-point region image over (0, 0, 100, 50) whose rows show canvas rows from `canvasRow`.
  static MacOSComputerScanScrollPage imagedPage(std::int64_t canvasRow) {
    auto page = testing::scanPage({testing::accessibilityLine("Alpha", 0, 0), testing::recognisedLine("Beta", 0, 22, 0.75)}, 50);
    page.bounds = {0, 0, 100, 50};
    page.regionPNG = testing::rowCodedPng(200, 100, canvasRow);
    return page;
  }

  static foundation::Json manifestOf(const ScanWriter& writer) {
    const auto bytes = testing::fileBytes(writer.screenshotDirectoryURL() / "manifest.json");
    return foundation::readJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).value();
  }

  testing::ScanScrollArtifactRoot root;
};

TEST_F(ScanArtifactWriting, LeaveThePagesSurfaceChangesAndManifestInAPrivateFolderOfTheCall) {
  auto scan = writer();
  EXPECT_EQ(scan.rootURL(), root.scrollScans / scan.reference());
  EXPECT_TRUE(foundation::Uuid::parse(scan.reference()).has_value());
  EXPECT_EQ(scan.reference(), foundation::Uuid::parse(scan.reference())->lowercaseText());

  auto first = imagedPage(0);
  first.accessibilityTruncated = true;
  first.scrollBarFrames = {{96, 0, 4, 12.5}};
  ASSERT_TRUE(scan.writePage(first, 1, PageContinuity::initial, std::nullopt, std::nullopt).has_value());
  auto second = imagedPage(40);
  const ScanWriter::PageAlignment alignment{foundation::JsonObject{{"method", "textAnchors+pixelVerification"}}, 20.0, std::nullopt, 30.0};
  const MacOSComputerScanScrollStep step(second, ComputerSearchDirection::down, 0);
  ASSERT_TRUE(scan.writePage(second, 2, PageContinuity::confirmed, alignment, step).has_value());
  auto third = testing::scanPage({}, 50);  // no image
  third.bounds = {0, 0, 100, 50};
  ASSERT_TRUE(scan.writePage(third, 3, PageContinuity::unknown, std::nullopt, std::nullopt).has_value());
  third.capture = ComputerCaptureExecution{surfaceChangeWindow(7, ComputerRelatedWindowKind::window),
                                           {surfaceChangeWindow(41, ComputerRelatedWindowKind::sheet),
                                            surfaceChangeWindow(42, ComputerRelatedWindowKind::floatingWindow)}};
  ASSERT_TRUE(scan.writeSurfaceChange(third, 3).has_value());
  const std::vector<foundation::Json> segments{foundation::JsonObject{{"page", 1}, {"lineIndex", 0}}};
  const auto finalization = scan.finalize("Alpha\nBeta", ComputerSearchDirection::down,
                                          foundation::Json(foundation::JsonObject{{"actions", 1}}), segments);
  ASSERT_TRUE(finalization.has_value());
  EXPECT_FALSE(finalization->textFile.has_value());

  EXPECT_EQ(folderEntries(scan.rootURL()), std::vector<std::string>{"screenshots"});
  EXPECT_EQ(folderEntries(scan.screenshotDirectoryURL()),
            (std::vector<std::string>{"manifest.json", "page-0001.png", "page-0002.png", "surface-change-after-page-0003-window-41.png",
                                      "surface-change-after-page-0003-window-42.png", "surface-change-after-page-0003.png",
                                      "visual-0001.region-image.json"}));
  EXPECT_EQ(fileModeOf(scan.rootURL()), 0700u);
  EXPECT_EQ(fileModeOf(scan.screenshotDirectoryURL()), 0700u);
  EXPECT_EQ(fileModeOf(scan.screenshotDirectoryURL() / "page-0001.png"), 0600u);
  EXPECT_EQ(fileModeOf(scan.screenshotDirectoryURL() / "manifest.json"), 0600u);
  EXPECT_EQ(testing::fileBytes(scan.screenshotDirectoryURL() / "page-0002.png"), *second.regionPNG);

  const auto lines = [](const MacOSComputerScanScrollPage& page) {
    foundation::JsonArray array;
    for (const auto& line : page.locatedLines) array.push_back(line.jsonValue());
    return foundation::Json(std::move(array));
  };
  const foundation::Json expectedPages = foundation::JsonArray{
      foundation::JsonObject{{"page", 1}, {"file", "page-0001.png"}, {"bounds", boundsJSONValue(0, 0, 100, 50)},
                             {"text", "Alpha\nBeta"}, {"continuity", "initial"}, {"accessibilityTruncated", true},
                             {"lines", lines(first)}, {"verifiedScrollBarBounds", foundation::JsonArray{boundsJSONValue(96, 0, 4, 12.5)}},
                             {"imageCoordinates", "regionLocalPixels; line bounds use windowLocalPoints"}},
      foundation::JsonObject{{"page", 2}, {"file", "page-0002.png"}, {"bounds", boundsJSONValue(0, 0, 100, 50)},
                             {"text", "Alpha\nBeta"}, {"continuity", "confirmed"}, {"lines", lines(second)},
                             {"imageCoordinates", "regionLocalPixels; line bounds use windowLocalPoints"},
                             {"alignment", alignment.json}, {"step", step.jsonValue()}},
      foundation::JsonObject{{"page", 3}, {"bounds", boundsJSONValue(0, 0, 100, 50)}, {"text", ""}, {"continuity", "unknown"},
                             {"lines", foundation::JsonArray{}},
                             {"imageCoordinates", "regionLocalPixels; line bounds use windowLocalPoints"}},
      foundation::JsonObject{{"surfaceChangeAfterPage", 3},
                             {"file", "surface-change-after-page-0003.png"},
                             {"relatedWindows", foundation::JsonArray{
                                                    foundation::JsonObject{{"windowId", 41}, {"file", "surface-change-after-page-0003-window-41.png"}, {"kind", "sheet"}},
                                                    foundation::JsonObject{{"windowId", 42}, {"file", "surface-change-after-page-0003-window-42.png"}, {"kind", "floatingWindow"}}}}}};
  const foundation::Json expectedManifest = foundation::JsonObject{
      {"scrollReference", scan.reference()},
      {"direction", "down"},
      {"captureOrder", "initialThenDirection"},
      {"textOrder", "regionReadingOrder"},
      {"pages", expectedPages},
      {"collectionEvidence", foundation::JsonObject{{"actions", 1}}},
      {"segments", foundation::JsonArray(segments)},
      {"textUnit", ScanWriter::kTextUnit},
      {"nonTextContent", "Retained in source screenshots and verified visual tiles; not interpreted"},
      {"visuals", MacOSComputerScanScrollVisualAssembler::manifestVisuals(finalization->visuals)},
      {"ocrTextOrigin", "unclassified; may include text inside pictures"}};
  EXPECT_EQ(manifestOf(scan), expectedManifest);
  // Written sorted and with its slashes as they are.
  const auto manifestBytes = testing::fileBytes(scan.screenshotDirectoryURL() / "manifest.json");
  const std::string manifestText(manifestBytes.begin(), manifestBytes.end());
  EXPECT_EQ(manifestText, foundation::writeJson(expectedManifest).value());
  EXPECT_NE(manifestText.find(scan.screenshotDirectoryURL().string()), std::string::npos);

  // The two imaged pages overlap by the measured 20 points (40 rows) and meet at the verified seam.
  ASSERT_EQ(finalization->visuals.images.size(), 1u);
  EXPECT_EQ(*finalization->visuals.images[0].find("bounds"), boundsJSONValue(0, 0, 200, 140));
  const auto& sources = *finalization->visuals.images[0].find("sources")->ifArray();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(*sources[1].find("sourcePixels"), boundsJSONValue(0, 60, 200, 40));
}

TEST_F(ScanArtifactWriting, NamePageFilesByTheirNumber) {
  for (const auto& [number, name] : {std::pair{7, "page-0007.png"}, {12345, "page-12345.png"}, {1, "page-0001.png"}}) {
    EXPECT_EQ(ScanWriter::pageFileName(number), name);
  }
}

TEST_F(ScanArtifactWriting, GiveTheAnchorOfAnImagedPageOnly) {
  auto scan = writer();
  const auto page = imagedPage(0);
  const auto anchor = scan.anchorArtifact(page, 4);
  ASSERT_TRUE(anchor.has_value());
  EXPECT_EQ(anchor->url, (scan.screenshotDirectoryURL() / "page-0004.png").string());
  EXPECT_EQ(anchor->digest, foundation::sha256(*page.regionPNG));
  EXPECT_FALSE(scan.anchorArtifact(testing::scanPage({}), 5).has_value());
  EXPECT_FALSE(std::filesystem::exists(anchor->url));  // nothing written
}

TEST_F(ScanArtifactWriting, WriteTheTextFileOnlyBeyond12000Characters) {
  // "e" and a combining accent: one character of two scalars.
  const auto text = [](std::size_t characters) {
    std::string value;
    for (std::size_t index = 0; index < characters; ++index) value += "e\xCC\x81";
    return value;
  };
  auto exact = writer();
  const auto atLimit = exact.finalize(text(12'000), ComputerSearchDirection::down, std::nullopt, {});
  ASSERT_TRUE(atLimit.has_value());
  EXPECT_FALSE(atLimit->textFile.has_value());
  EXPECT_FALSE(std::filesystem::exists(exact.rootURL() / "text.txt"));
  EXPECT_EQ(*manifestOf(exact).find("collectionEvidence"), foundation::Json(nullptr));

  auto longer = writer();
  const auto beyond = longer.finalize(text(12'001), ComputerSearchDirection::down, std::nullopt, {});
  ASSERT_TRUE(beyond.has_value());
  EXPECT_EQ(beyond->textFile, longer.rootURL() / "text.txt");
  const auto written = testing::fileBytes(longer.rootURL() / "text.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()), text(12'001));
}

TEST_F(ScanArtifactWriting, KeepTheLongTextWhenTheTilesFailAndWriteNoManifest) {
  auto scan = writer();
  auto first = imagedPage(0);
  ASSERT_TRUE(scan.writePage(first, 1, PageContinuity::initial, std::nullopt, std::nullopt).has_value());
  // Moved by more than the page: a gap the tiles cannot cover.
  ASSERT_TRUE(scan.writePage(imagedPage(400), 2, PageContinuity::unknown,
                             ScanWriter::PageAlignment{foundation::JsonObject{}, 200.0, std::nullopt, std::nullopt}, std::nullopt)
                  .has_value());
  const auto finalization = scan.finalize(std::string(12'001, 'x'), ComputerSearchDirection::down, std::nullopt, {});
  ASSERT_FALSE(finalization.has_value());
  EXPECT_EQ(finalization.error().kind, WriterFailureCase::artifactWriteFailed);
  EXPECT_EQ(scan.writtenTextFile(), scan.rootURL() / "text.txt");
  EXPECT_TRUE(std::filesystem::exists(scan.rootURL() / "text.txt"));
  EXPECT_FALSE(std::filesystem::exists(scan.screenshotDirectoryURL() / "manifest.json"));
}

TEST_F(ScanArtifactWriting, ABudgetRefusalLeavesNothingOfTheRefusedItem) {
  testing::ScanScrollArtifactRoot full(100);  // less free space than the reserve
  auto scan = writer(full.budget, full.scrollScans);
  const auto refused = scan.writePage(imagedPage(0), 1, PageContinuity::initial, std::nullopt, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, WriterFailureCase::capture);
  EXPECT_EQ(refused.error().capture->kind, WriterCaptureCase::artifactDiskSpaceInsufficient);
  EXPECT_TRUE(scan.manifestPages().empty());
  EXPECT_TRUE(scan.visualPages().empty());
  EXPECT_TRUE(folderEntries(scan.screenshotDirectoryURL()).empty());

  // Another writer of the user holds the budget's lock: refused at once, as busy.
  auto busy = writer();
  foundation::UniqueDescriptor lock(::open((root.artifactRoot / "artifact-budget.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
  const auto whileLocked = busy.finalize("short", ComputerSearchDirection::down, std::nullopt, {});
  ASSERT_FALSE(whileLocked.has_value());
  EXPECT_EQ(whileLocked.error().capture->kind, WriterCaptureCase::artifactBudgetBusy);
  EXPECT_EQ(whileLocked.error().jsonValue(), foundation::Json(foundation::JsonObject{{"error", "artifactBudgetBusy"}}));
  EXPECT_TRUE(folderEntries(busy.screenshotDirectoryURL()).empty());
}

TEST_F(ScanArtifactWriting, AFailedRelatedWindowKeepsTheTargetFileAndRecordsNoChange) {
  auto scan = writer();
  // A folder where the related window's file should go: its write fails in the file system.
  std::filesystem::create_directory(scan.screenshotDirectoryURL() / "surface-change-after-page-0003-window-41.png");
  auto page = testing::scanPage({});
  page.capture = ComputerCaptureExecution{surfaceChangeWindow(7, ComputerRelatedWindowKind::window),
                                          {surfaceChangeWindow(41, ComputerRelatedWindowKind::menu)}};
  const auto written = scan.writeSurfaceChange(page, 3);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, WriterFailureCase::artifactWriteFailed);
  EXPECT_EQ(written.error().jsonValue(), foundation::Json(foundation::JsonObject{{"error", "artifactWriteFailed"}}));
  EXPECT_TRUE(std::filesystem::is_regular_file(scan.screenshotDirectoryURL() / "surface-change-after-page-0003.png"));
  EXPECT_TRUE(scan.manifestPages().empty());
  EXPECT_TRUE(scan.writeSurfaceChange(testing::scanPage({}), 4).has_value());  // no capture: nothing to do
  EXPECT_TRUE(scan.manifestPages().empty());
}

TEST_F(ScanArtifactWriting, EachCallGetsAFolderOfItsOwnAndOnlyInAPrivateRoot) {
  const auto one = writer(root.budget, true);
  const auto two = writer();
  EXPECT_NE(one.rootURL(), two.rootURL());
  EXPECT_TRUE(one.includesAnchor());

  ::chmod(root.artifactRoot.c_str(), 0755);
  const auto exposed = ScanWriter::make(false, root.scrollScans, root.budget);
  ASSERT_FALSE(exposed.has_value());
  EXPECT_EQ(exposed.error().kind, WriterFailureCase::artifactDirectoryUnavailable);
}

TEST_F(ScanArtifactWriting, AtStartUpSweepOnlyTheScanFoldersEarlierRunsLeft) {
  const auto aged = [](const std::filesystem::path& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - ScanWriter::kEarlierRunFolderAge -
                                               std::chrono::seconds(1));
  };
  // A scan of an earlier run, with its pages and manifest.
  auto earlier = writer();
  ASSERT_TRUE(earlier.writePage(imagedPage(0), 1, PageContinuity::initial, std::nullopt, std::nullopt).has_value());
  ASSERT_TRUE(earlier.finalize("Alpha", ComputerSearchDirection::down, std::nullopt, {}).has_value());
  aged(earlier.screenshotDirectoryURL());
  aged(earlier.rootURL());
  // An old folder whose screenshots changed a moment ago: a scan that still runs elsewhere.
  auto running = writer();
  aged(running.rootURL());
  // A scan folder of a moment ago.
  auto recent = writer();
  // An old link to a folder outside the category, and an old file: neither is a scan folder.
  foundation::testing::TemporaryDirectory outside;
  std::filesystem::create_directory(outside.path() / "kept");
  std::filesystem::create_directory_symlink(outside.path() / "kept", root.scrollScans / "linked");
  std::ofstream(root.scrollScans / "note.txt") << "kept";
  aged(root.scrollScans / "note.txt");
  aged(outside.path() / "kept");

  // While another writer holds the budget's lock nothing is removed, and the old folder is reported.
  {
    foundation::UniqueDescriptor lock(::open((root.artifactRoot / "artifact-budget.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    const auto stayed = ScanWriter::sweepEarlierRunFolders(root.budget, root.scrollScans);
    EXPECT_NE(std::find(stayed.begin(), stayed.end(), earlier.rootURL()), stayed.end());
    EXPECT_TRUE(std::filesystem::exists(earlier.screenshotDirectoryURL() / "page-0001.png"));
  }
  EXPECT_TRUE(ScanWriter::sweepEarlierRunFolders(root.budget, root.scrollScans).empty());
  EXPECT_FALSE(std::filesystem::exists(earlier.rootURL()));
  EXPECT_TRUE(std::filesystem::exists(running.screenshotDirectoryURL()));
  EXPECT_TRUE(std::filesystem::exists(recent.screenshotDirectoryURL()));
  EXPECT_TRUE(std::filesystem::is_symlink(root.scrollScans / "linked"));
  EXPECT_TRUE(std::filesystem::exists(outside.path() / "kept"));
  EXPECT_TRUE(std::filesystem::exists(root.scrollScans / "note.txt"));
  // A first run has nothing to sweep.
  testing::ScanScrollArtifactRoot fresh;
  EXPECT_TRUE(ScanWriter::sweepEarlierRunFolders(fresh.budget, fresh.scrollScans).empty());
}

}  // namespace
}  // namespace wayfern
