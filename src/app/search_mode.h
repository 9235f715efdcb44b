#pragma once

namespace mirol::app {

// The light mode the session bus starts for the desktop's search: no window, no web view,
// the catalogue read without taking the store. Returns the exit code.
int RunSearchMode();

}  // namespace mirol::app
