#include "app/conversation/desktop_services/links/macos_conversation_link_download_destination_policy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/conversation/desktop_services/links/link_download_response_name.hpp"

namespace wayfern {
namespace {

using NamePolicy = MacOSConversationLinkDownloadDestinationPolicy;

TEST(LinkDownloadDestinationPolicyTest, SuggestedNamesBecomeSafeFileNames) {
  const std::string longStem(300 - 4, 'a');
  const std::string accented = std::string(199, 'x') + "\xC3\xA9";  // 201 bytes: the é does not fit
  const struct {
    std::string suggested;
    std::string stored;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"a/b:c.txt", "b_c.txt"},
      {"../../etc/passwd", "passwd"},
      {"dir/", "dir"},
      {"...", "download"},
      {"   ", "download"},
      {"", "download"},
      {".env", "env"},
      {"notes.txt.", "notes.txt"},
      {" \u3000 spaced name.txt  ", "spaced name.txt"},
      {"\tline\nbreaks", "_line_breaks"},  // control characters are replaced before the trim
      {"tab\there\x7f.txt", "tab_here_.txt"},
      {"bidi\xE2\x80\xAEtxt.exe", "bidi_txt.exe"},  // a format character, as a control one
      {"bad\xFFutf8.txt", "bad\xEF\xBF\xBDutf8.txt"},
      {longStem + ".pdf", std::string(196, 'a') + ".pdf"},
      {accented, std::string(199, 'x')},
  };
  for (const auto& [suggested, stored] : cases) EXPECT_EQ(NamePolicy::fileName(suggested), stored) << suggested;
  EXPECT_LE(NamePolicy::fileName(longStem + ".pdf").size(), NamePolicy::kMaximumNameBytes);
}

TEST(LinkDownloadDestinationPolicyTest, ALongNameIsCutAtWholeCharacters) {
  // "é" as e and a combining acute accent: one character of three bytes, never split.
  std::string combined;
  for (int index = 0; index < 80; ++index) combined += "e\xCC\x81";
  const std::string limited = NamePolicy::limitedFileName(combined + ".txt");
  EXPECT_EQ(limited, combined.substr(0, 195) + ".txt");
  EXPECT_EQ(NamePolicy::prefixWithinUTF8ByteCount("e\xCC\x81" "abc", 2), "download");
  EXPECT_EQ(NamePolicy::prefixWithinUTF8ByteCount("abc", 0), "download");
  EXPECT_EQ(NamePolicy::prefixWithinUTF8ByteCount("abc", 2), "ab");
  // An extension that leaves no room for a stem is cut with the name.
  const std::string hugeExtension = "a." + std::string(250, 'z');
  EXPECT_EQ(NamePolicy::limitedFileName(hugeExtension), hugeExtension.substr(0, 200));
}

TEST(LinkDownloadDestinationPolicyTest, CandidatesCountFromOneAndKeepTheExtension) {
  EXPECT_EQ(NamePolicy::candidateFileName("report.pdf", 0), "report.pdf");
  EXPECT_EQ(NamePolicy::candidateFileName("report.pdf", 1), "report (1).pdf");
  EXPECT_EQ(NamePolicy::candidateFileName("report.pdf", 10000), "report (10000).pdf");
  EXPECT_EQ(NamePolicy::candidateFileName("README", 1), "README (1)");
  const std::string full(200, 'b');
  EXPECT_EQ(NamePolicy::candidateFileName(full, 2), std::string(196, 'b') + " (2)");
}

TEST(LinkDownloadResponseNameTest, TheAnswersNameOrTheAddresssLastSegment) {
  const struct {
    std::optional<std::string> disposition;
    std::string url;
    std::string name;
  } cases[] = {
      {"attachment; filename=\"report.pdf\"", "https://h.test/x", "report.pdf"},
      {"attachment; filename=plain.txt", "https://h.test/x", "plain.txt"},
      {"attachment; filename=\"a \\\"q\\\".txt\"", "https://h.test/x", "a \"q\".txt"},
      {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''%C3%A9t%C3%A9.txt", "https://h.test/x",
       "\xC3\xA9t\xC3\xA9.txt"},
      {"attachment; filename*=ISO-8859-1''caf%E9.txt; filename=\"cafe.txt\"", "https://h.test/x", "cafe.txt"},
      {"inline", "https://h.test/files/some%20file.zip?version=2", "some file.zip"},
      {std::nullopt, "https://h.test/", ""},
      {std::nullopt, "https://h.test", ""},
  };
  for (const auto& [disposition, url, name] : cases) {
    EXPECT_EQ(linkDownloadResponseName(disposition, url), name) << disposition.value_or("(none)") << " " << url;
  }
}

}  // namespace
}  // namespace wayfern
