/*
 * Lists the dynamic symbols the built module defines, by reading the output of nm. It then checks
 * that these are the five COM entry points plus exactly 39 functions prefixed vqQuobel_, with
 * nothing else exported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The names of the module's defined dynamic symbols, as the linker of a
// client sees them.
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  // The module path is pasted into the shell command inside single quotes. A failed popen yields
  // an empty set, which the test then rejects.
  FILE* pipe = popen("nm -D --defined-only '" VQ_MODULE_FILE "'", "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Each nm line ends with the symbol name after its last space; lines with no space are
    // skipped.
    const size_t last_space = text.rfind(' ');
    if (last_space != std::string::npos) names.insert(text.substr(last_space + 1));
  }
  EXPECT_EQ(pclose(pipe), 0);
  return names;
}

TEST(ModuleExports, AreTheComEntryPointsAndTheCFunctionsOnly) {
  const std::set<std::string> com_entry_points = {"DllCanUnloadNow", "DllGetClassObject", "DllInstall",
                                                  "DllRegisterServer", "DllUnregisterServer"};
  const std::set<std::string> names = ExportedNames();
  ASSERT_FALSE(names.empty());
  size_t c_functions = 0;
  for (const std::string& name : names) {
    if (com_entry_points.count(name)) continue;
    EXPECT_EQ(name.rfind("vqQuobel_", 0), 0u) << "unexpected export " << name;
    ++c_functions;
  }
  for (const std::string& name : com_entry_points) EXPECT_EQ(names.count(name), 1u) << name;
  // Pins the size of the C interface, so this number must change along with any added or removed
  // export.
  EXPECT_EQ(c_functions, 39u);
}

}  // namespace
