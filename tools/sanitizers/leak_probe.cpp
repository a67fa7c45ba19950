// A GLib program of the sanitized build that leaves one kind of block behind at its exit, for the leak
// check to be tried on: "glib-quarks" makes quarks past GLib's first table, which GLib then gives up;
// "dropped-block" drops a block of its own taken from GLib's allocator.
#include <glib.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The last pointer to the dropped block, cleared so the block is unreachable at the check.
void* volatile droppedBlock = nullptr;

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc == 2 ? argv[1] : "";
  if (what == "glib-quarks") {
    // GLib's first table holds 2048 quarks: these pass it, and stay within the second's 4096.
    for (int index = 0; index < 2500; ++index) g_quark_from_string(("leak-probe-" + std::to_string(index)).c_str());
  } else if (what == "dropped-block") {
    droppedBlock = g_malloc(4096);
    droppedBlock = nullptr;
  } else {
    std::fprintf(stderr, "usage: %s glib-quarks|dropped-block\n", argv[0]);
    return 2;
  }
  return 0;
}
