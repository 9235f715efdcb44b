#include "mcp/protocol.h"

namespace mirol::mcp {

StoreOps StoreOpsOf(config::Store& store) {
  return StoreOps{
      [&store] { return store.Snapshot(); },
      [&store](const config::Mutation& mutate) { return store.Update("", mutate); },
  };
}

}  // namespace mirol::mcp
