// The scripts of the sample vehicle and building, compiled as the editors compile them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample_script {

// Compiles the lines into an image. The host names a script declares come from the registry of
// the script units: a program that has started its own (an editor, also in its tests) compiles
// against that; when the registry lacks one of the given procedure or variable names (upper
// case), the script units are started afresh with the game's host names, which every sample
// script keeps to. False with the compiler's message otherwise.
bool CompileSampleScript(const std::vector<std::string>& lines, const std::vector<std::string>& procs,
                         const std::vector<std::string>& vars, std::vector<uint8_t>& code, std::string& error);

}  // namespace sample_script
