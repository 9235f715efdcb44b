#pragma once

#include "core/error.h"

namespace mirol::config {

// Fixed errors, recognised by identity through any cause chain.
inline const Error ErrRevisionConflict{"configuration revision conflict"};
inline const Error ErrStoreClosed{"configuration store is closed"};
inline const Error ErrDirectoryInUse{"configuration directory is already in use"};

}  // namespace mirol::config
