#pragma once

#include <vector>

#include "model/config.h"
#include "project/activity_journal.h"

namespace mirol::project {

inline constexpr char kProjectKind[] = "project";
inline constexpr char kCategoryKind[] = "category";

// The touched records of one change: projects and categories that were added, removed or
// changed between the two documents, in their configuration form, with their positions.
// Records are matched by id; categories come first, then projects, each in list order.
std::vector<ActivityChange> DiffCatalogue(const model::Config& before, const model::Config& after);

}  // namespace mirol::project
