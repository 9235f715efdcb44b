#pragma once

#include <string>

#include "config/errors.h"
#include "core/result.h"

namespace mirol::config {

// The document an update may apply to. An edit made against what the person or agent was shown
// names the revision it read, and is refused once the document moved on; a change that stands
// on its own (a new project, a delete) applies to whatever is current.
class Precondition {
 public:
  // Refuses an empty revision with the revision conflict: a caller that lost track of what it
  // read must not slip past the check by naming none.
  static Result<Precondition> At(std::string revision) {
    if (revision.empty()) return Fail(ErrRevisionConflict);
    return Precondition(std::move(revision));
  }
  static Precondition Latest() { return Precondition(std::string()); }

  bool Admits(const std::string& current) const {
    return expected_.empty() || expected_ == current;
  }

 private:
  explicit Precondition(std::string expected) : expected_(std::move(expected)) {}

  std::string expected_;  // empty for Latest
};

}  // namespace mirol::config
