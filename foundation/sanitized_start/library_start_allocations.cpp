// Linked into a program of the sanitized build: the leak check passes over what the shared libraries
// allocate while the dynamic loader runs their constructors, before the program's own code starts. Such
// blocks are the libraries' for the life of the process, and one is given up on purpose: GLib makes its
// first quark table there and drops it, unreferenced, when the process makes its 2049th quark (its
// lookups take no lock, so the old table is never freed). Its stack ends in GLib's allocator, which keeps
// no frame pointers, so no suppression by library name can match it.
#include <sanitizer/lsan_interface.h>

namespace {

void ignoreAllocationsFromHere() { __lsan_disable(); }
void checkAllocationsFromHere() { __lsan_enable(); }

}  // namespace

// The program's pre-initialisers run before any shared library's constructor, after the sanitizer's own
// (the compiler links that one first); its constructors run after every library's, this one first.
__attribute__((section(".preinit_array"), used)) void (*const ctIgnoreLibraryStartAllocations)() =
    ignoreAllocationsFromHere;
__attribute__((constructor(101))) static void ctCheckAllocationsOnceTheProgramStarts() { checkAllocationsFromHere(); }
