// A stand-in for the application on Windows, built twice with different versions. Started with
// the four hand-over paths it plays the running application that restarts; started plainly it
// records its version in the file named by MIROL_TEST_VERSION_FILE; started as a hand-over it
// does the hand-over, as the real executable does.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "update/handover.h"

int main(int argc, char** argv) {
  if (std::optional<int> handedOver = mirol::update::RunHandoverIfRequested()) return *handedOver;
  if (argc == 5) {
    mirol::update::HandoverRequest request{argv[1], argv[2], argv[3], argv[4]};
    if (auto started = mirol::update::StartHandover(request); !started) {
      std::fprintf(stderr, "%s\n", started.error().Message().c_str());
      return 2;
    }
    // Still running for a moment, as the application is while it shuts down.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return 0;
  }
  if (const char* file = std::getenv("MIROL_TEST_VERSION_FILE")) {
    std::ofstream(file, std::ios::app | std::ios::binary) << MIROL_TEST_APP_VERSION << "\n";
  }
  return 0;
}
