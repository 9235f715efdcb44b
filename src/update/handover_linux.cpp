#include "update/handover.h"

namespace mirol::update {

Result<void> StartHandover(const HandoverRequest&) { return Fail("update hand-over unavailable"); }

}  // namespace mirol::update
