// The autostart entry's reading and writing of desktop entries: any entry text and any program path.
// None may crash; the Exec value written for a program reads back as that program, by our reader and by
// GLib's key file and shell parsers, which start it; the entry written has that Exec line and none of the
// keys that would keep it from starting.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view program, std::string_view entry) {
  std::fprintf(stderr, "%s\nprogram: %.*s\nentry: %.*s\n", property, static_cast<int>(program.size()), program.data(),
               static_cast<int>(entry.size()), entry.data());
  std::abort();
}

// The program GLib starts for the entry's Exec: the key file's value unescaped, "%%" made "%" (the
// only field code the written value holds), then split as a shell would.
std::optional<std::string> programGLibStarts(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> program;
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) {
      std::string expanded;
      for (const gchar* at = exec; *at != '\0'; ++at) {
        expanded += *at;
        if (at[0] == '%' && at[1] == '%') ++at;
      }
      gint count = 0;
      gchar** arguments = nullptr;
      if (g_shell_parse_argv(expanded.c_str(), &count, &arguments, nullptr) && count > 0) program = arguments[0];
      g_strfreev(arguments);
      g_free(exec);
    }
  }
  g_key_file_free(file);
  return program;
}

}  // namespace

// The program path's line, then the entry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto programEnd = input.find('\n');
  const std::string_view program = input.substr(0, programEnd);
  const std::string_view entry = programEnd == std::string_view::npos ? std::string_view() : input.substr(programEnd + 1);

  if (const auto keys = wayfern::desktopEntryKeys(entry)) {
    if (const auto exec = keys->find("Exec"); exec != keys->end()) (void)wayfern::programOfExecValue(exec->second);
  }
  const auto execValue = wayfern::execValueForProgram(program);
  if (!execValue) return 0;
  if (wayfern::programOfExecValue(*execValue) != program) violated("the Exec value reads back as another program", program, entry);
  const auto written = wayfern::autostartEntryText(entry, *execValue);
  if (!written) return 0;
  const auto keys = wayfern::desktopEntryKeys(*written);
  if (!keys || !keys->contains("Exec") || keys->at("Exec") != *execValue || keys->contains("TryExec") || keys->contains("Hidden")) {
    violated("the written entry does not start the program as it stands", program, *written);
  }
  if (const auto started = programGLibStarts(*written); started && !program.empty() && *started != program) {
    violated("GLib starts another program than the entry names", program, *written);
  }
  return 0;
}
