#pragma once

#include <functional>

namespace mirol::shell {

// Runs task on the GTK thread (the default main context): at once when called there,
// otherwise from its next loop iteration.
void PostToMainThread(std::function<void()> task);

}  // namespace mirol::shell
