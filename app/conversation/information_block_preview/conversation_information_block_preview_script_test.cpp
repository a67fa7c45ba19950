#include "app/conversation/information_block_preview/conversation_information_block_preview_script.hpp"

#include <gtest/gtest.h>

#include "app/conversation/information_block_preview/conversation_information_block_file_request.hpp"

namespace wayfern {
namespace {

TEST(InformationBlockPreviewScriptTest, FiveAssignmentsWithTheBlockInSortedKeys) {
  const auto generation = *foundation::Uuid::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
  const auto epoch = *foundation::Uuid::parse("11111111-2222-4333-8444-555555555555");
  const auto script = informationBlockPreviewScript(generation, epoch, "zh-Hans",
                                                    {"Plan \"A\"", "# Steps\n1. one", {"data:image/png;base64,AAAA"}});
  ASSERT_TRUE(script);
  EXPECT_EQ(*script,
            "window.WayfernDocumentGeneration = \"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9\";\n"
            "window.WayfernTransferEpoch = \"11111111-2222-4333-8444-555555555555\";\n"
            "window.WayfernDiagnosticsEnabled = false;\n"
            "window.WayfernLanguage = \"zh-Hans\";\n"
            "window.WayfernInformationBlockPreview = {\"images\":[\"data:image/png;base64,AAAA\"],"
            "\"markdown\":\"# Steps\\n1. one\",\"title\":\"Plan \\\"A\\\"\"};");
  EXPECT_FALSE(informationBlockPreviewScript(generation, epoch, "en", {"bad \xFF", "", {}}));
}

TEST(InformationBlockFileRequestTest, MembersOfTheWrongKindRefuseTheRequest) {
  using Request = ConversationInformationBlockFileRequest;
  const foundation::JsonObject base{{"generation", "G"}, {"path", "/tmp/a.txt"}};
  const auto with = [&](const char* name, foundation::Json value) {
    foundation::JsonObject body = base;
    body[name] = std::move(value);
    return Request::read(body);
  };
  EXPECT_EQ(Request::read(base), (Request{"G", "/tmp/a.txt", {}, {}, {}, {}, {}}));
  const auto full = Request::read(foundation::JsonObject{{"generation", "G"}, {"path", "/p"}, {"line", 3}, {"column", 4},
                                                         {"action", "menu"}, {"clientX", 10.5}, {"clientY", 20},
                                                         {"extra", true}});
  EXPECT_EQ(full, (Request{"G", "/p", 3, 4, "menu", 10.5, 20.0}));
  EXPECT_FALSE(with("line", 2.5));
  EXPECT_FALSE(with("line", "2"));
  EXPECT_FALSE(with("action", 1));
  EXPECT_FALSE(with("clientX", "5"));
  EXPECT_FALSE(Request::read(foundation::JsonObject{{"generation", "G"}}));
  EXPECT_FALSE(Request::read(foundation::JsonObject{{"generation", 1}, {"path", "/p"}}));
  EXPECT_FALSE(Request::read(foundation::JsonArray{}));
}

}  // namespace
}  // namespace wayfern
