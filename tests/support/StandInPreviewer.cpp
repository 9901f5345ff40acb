// A stand-in for the previewer in tests: appends its process identifier and
// arguments (separated by 0x1F) as one line to $QUORVANE_STANDIN_LOG, then
// stays alive as a previewer would, for at most a minute.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("QUORVANE_STANDIN_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%d", static_cast<int>(getpid()));
      for (int i = 0; i < argc; ++i) std::fprintf(file, "\x1f%s", argv[i]);
      std::fprintf(file, "\n");
      std::fclose(file);
    }
  }
  for (int i = 0; i < 60; ++i) sleep(1);
  return 0;
}
