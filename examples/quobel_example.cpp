#include <cstdio>

int main() {
  std::puts("Quobel driver example");
  return 0;
}
