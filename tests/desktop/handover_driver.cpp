// Plays the running application's part in a restart: hands the staged payload over, then
// quits a moment later, as the application does through its normal shutdown.
// Arguments: executable payload staging-folder log-file.

#include <chrono>
#include <cstdio>
#include <thread>

#include "update/handover.h"

int main(int argc, char** argv) {
  if (argc != 5) return 64;
  mirol::update::HandoverRequest request{argv[1], argv[2], argv[3], argv[4]};
  if (auto started = mirol::update::StartHandover(request); !started) {
    std::fprintf(stderr, "%s\n", started.error().Message().c_str());
    return 2;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return 0;
}
