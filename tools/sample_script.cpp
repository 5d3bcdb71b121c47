/*
 * Compiles sample script source into a byte image with the script units' compiler, collecting the
 * compiler's first error message. CompileSampleScript restarts the script units only when
 * Registered misses a name, swaps in its own error hook and clears the error flag for the compile,
 * then restores both.
 */
#include "tools/sample_script.h"

#include "script/compiler.h"
#include "script/runners.h"
#include "script/scripts.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"

namespace sample_script {

namespace {

// True only when every given name matches a registered name exactly; empty lists give true.
bool Registered(const std::vector<std::string>& procs, const std::vector<std::string>& vars) {
  auto known = [](const std::string& name, int32_t count, auto nameAt) {
    for (int32_t i = 0; i < count; ++i)
      if (nameAt(i) == name) return true;
    return false;
  };
  for (const std::string& p : procs)
    if (!known(p, ExtProcCount(), [](int32_t i) { return ExtProc(i)->Name; })) return false;
  for (const std::string& v : vars)
    if (!known(v, ExtVarCount(), [](int32_t i) { return ExtVar(i)->Name; })) return false;
  return true;
}

std::string g_message;
void KeepMessage(const TScriptErrorReport& r) {
  // Only the first message of a compile is kept; later ones are dropped.
  if (g_message.empty()) g_message = r.Message;
}

}  // namespace

bool CompileSampleScript(const std::vector<std::string>& lines, const std::vector<std::string>& procs,
                         const std::vector<std::string>& vars, std::vector<uint8_t>& code, std::string& error) {
  if (!Registered(procs, vars)) {
    InitScriptUnits();
    InitGameScriptHost();
  }
  // The compiler's messages come here, not into the running program's error box.
  void (*const hook)(const TScriptErrorReport&) = ScriptErrorHook;
  ScriptErrorHook = KeepMessage;
  g_message.clear();
  ScriptErrorFlag = false;
  std::vector<std::string> assembler;
  TScriptStream stream;
  const bool ok = CompileScript(lines, assembler, stream) && !ScriptErrorFlag;
  // Hook and flag are restored or cleared before returning, so the caller never sees this
  // compile's error state.
  ScriptErrorHook = hook;
  ScriptErrorFlag = false;
  if (!ok) {
    error = "the sample script does not compile: " + g_message;
    return false;
  }
  // code is only replaced on success; on failure it keeps its old contents.
  code = stream.Bytes;
  return true;
}

}  // namespace sample_script
