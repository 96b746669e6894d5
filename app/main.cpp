#include <cstdio>

int main() {
  std::printf("velmorine %s\n", VELMORINE_VERSION);
  return 0;
}
