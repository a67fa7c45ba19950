#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"

#include <glib.h>
#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(AutostartDesktopEntry, ExecValuesStartExactlyTheProgramTheyWereMadeFor) {
  for (const std::string program : {"/opt/Corvane Talvo/Contents/MacOS/corvane-talvo", "/opt/100%/a\"b`c$d\\e",
                                    "/plain/path", "/tab-free/\xC3\xA9t\xC3\xA9"}) {
    const auto value = execValueForProgram(program);
    ASSERT_TRUE(value) << program;
    EXPECT_EQ(programOfExecValue(*value), program) << *value;
  }
  EXPECT_EQ(execValueForProgram("/a b/100%"), R"("/a b/100%%")");
  EXPECT_EQ(execValueForProgram(R"(/a"b)"), R"("/a\\"b")") << "quoting's backslash is itself escaped in the value";
  EXPECT_FALSE(execValueForProgram("/line\nbreak"));
}

TEST(AutostartDesktopEntry, TheProgramOfAnExecLineIsItsFirstArgument) {
  const struct {
    const char* value;
    std::optional<std::string> program;
  } cases[] = {
      {"corvane-talvo %U", "corvane-talvo"},
      {"  /usr/bin/other --flag", "/usr/bin/other"},
      {R"("/opt/with space/app" %u)", "/opt/with space/app"},
      {R"("/opt/a\\"b" --x)", "/opt/a\"b"},
      {R"("/opt/unclosed)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(programOfExecValue(row.value), row.program) << row.value;
}

TEST(AutostartDesktopEntry, TheAutostartEntryKeepsTheInstalledEntryWithOurExecLine) {
  const std::string installed =
      "# comment\n[Desktop Entry]\nType=Application\nName=Corvane Talvo\nName[de]=Corvane Talvo\n"
      "Exec=corvane-talvo %U\nTryExec=corvane-talvo\nHidden=true\nIcon=WayfernMenuBarIcon\n"
      "[Desktop Action new]\nExec=corvane-talvo --new\n";
  EXPECT_EQ(autostartEntryText(installed, "\"/opt/app\""),
            "# comment\n[Desktop Entry]\nExec=\"/opt/app\"\nType=Application\nName=Corvane Talvo\n"
            "Name[de]=Corvane Talvo\nIcon=WayfernMenuBarIcon\n[Desktop Action new]\nExec=corvane-talvo --new\n");
  EXPECT_FALSE(autostartEntryText("[Other]\nExec=x\n", "x"));
  EXPECT_EQ(autostartEntryText("[Desktop Entry]\nName=A\n[Desktop Entry]\nExec=b\nTryExec=b\nHidden=true\nIcon=c\n", "a"),
            "[Desktop Entry]\nExec=a\nName=A\n[Desktop Entry]\nIcon=c\n")
      << "a main group given twice is read as one";

  const auto keys = desktopEntryKeys(installed);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->at("Exec"), "corvane-talvo %U") << "the main group's, not an action's";
  EXPECT_FALSE(keys->contains("Name[de]"));
  EXPECT_FALSE(desktopEntryKeys("Exec=x\n"));
}

// A line's end belongs to it: one carriage return before the line feed ends the line, another is part of
// it and keeps "[Desktop Entry]\r" from being a group header. Written back without that return, the line
// would become one, and an Exec line after it would start what it names.
TEST(AutostartDesktopEntry, EveryLineIsWrittenWithItsOwnEnd) {
  const struct {
    std::string_view installed;
    std::string_view written;
  } cases[] = {
      {"[Desktop Entry]\r\r\nExec=app\r\n[Other]\r\n[Desktop Entry]\r\nExec=app\r\nName=CRLF\r\n",
       "[Desktop Entry]\r\r\nExec=app\r\n[Other]\r\n[Desktop Entry]\r\nExec=a\r\nName=CRLF\r\n"},
      {"[Desktop Entry]\nName=LF\r\nIcon=last\r", "[Desktop Entry]\nExec=a\nName=LF\r\nIcon=last\r\n"},
  };
  for (const auto& row : cases) {
    const auto written = autostartEntryText(row.installed, "a");
    ASSERT_TRUE(written) << row.installed;
    EXPECT_EQ(*written, row.written);
    const auto keys = desktopEntryKeys(*written);
    ASSERT_TRUE(keys) << *written;
    EXPECT_EQ(keys->at("Exec"), "a") << *written;
  }
}

// The keys that would keep the entry from starting our program are found wherever GLib, which starts it,
// finds them: after white space it skips, in a group header with blanks after it, before a NUL byte.
TEST(AutostartDesktopEntry, TheWrittenEntryStartsOurProgramAsGLibReadsIt) {
  static constexpr char kExecBeforeNul[] = "[Desktop Entry]\n\rExec=0\0\0`x\n";
  const std::string_view cases[] = {
      "[Desktop Entry]\n\r\rExec=0\n",
      "[Desktop Entry]\n \t\v\fExec=0\n",
      "[Desktop Entry]\nExec \r= 0\n",
      "  [Desktop Entry] \t\nExec=0\n",
      std::string_view(kExecBeforeNul, sizeof kExecBeforeNul - 1),
      "[Desktop Entry]\n\fHidden=true\n\vTryExec=/missing\n",
  };
  for (const auto installed : cases) {
    const auto written = autostartEntryText(installed, "\"/opt/app\"");
    ASSERT_TRUE(written) << installed;
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_data(file, written->data(), written->size(), G_KEY_FILE_NONE, nullptr)) << *written;
    gchar* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    EXPECT_STREQ(exec, "\"/opt/app\"") << *written;
    EXPECT_FALSE(g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr)) << *written;
    EXPECT_FALSE(g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr)) << *written;
    g_free(exec);
    g_key_file_free(file);
  }
}

}  // namespace
}  // namespace wayfern
