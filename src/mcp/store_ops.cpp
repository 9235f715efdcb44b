#include "mcp/protocol.h"

namespace mirol::mcp {

StoreOps StoreOpsOf(config::Store& store) {
  return StoreOps{
      [&store] { return store.Snapshot(); },
      [&store](const config::Mutation& mutate) { return store.UpdateLatest(mutate); },
      [&store] {
        return store.Read(
            [](const model::Config&, const std::string& revision) { return revision; });
      },
  };
}

}  // namespace mirol::mcp
