#include "task_state.h"

#include <fstream>
#include <string>

// The command name in parentheses may hold spaces, so the state is read after the last ')'.
char TaskState(pid_t task) {
  std::ifstream stat("/proc/" + std::to_string(task) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}
