// zelvane-plain: a plain C++ program (the C++ library, nothing else) that prints a line and
// exits, the yardstick for the kit's start-up.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string name = argc > 0 ? argv[0] : "zelvane-plain";
  std::printf("%s: started\n", name.c_str());
  return 0;
}
