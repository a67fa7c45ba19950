#pragma once
// What every worker program does about itself before anything else: it keeps none of its parent's
// descriptors and writes no core file.
namespace program_runtime {

// Closes every descriptor but standard input, output and error, so the worker holds nothing its parent
// left open (a socket, a secret file) and a program it runs cannot reach it.
void closeInheritedDescriptors();

// Core files off, soft and hard: a core would hold the programs and everything they read. False when the
// limit cannot be set.
bool forbidCoreFiles();

}  // namespace program_runtime
