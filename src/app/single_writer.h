#pragma once

#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data_dir.h"
#include "app/endpoint.h"
#include "config/store.h"
#include "core/result.h"
#include "model/config.h"

namespace mirol::app {

// The running application did not answer on its recorded endpoint (it is starting, restarting
// or ending); the caller tries again.
inline const Error ErrAppUnreachable{"the running Mirol does not answer"};

struct HttpAnswer {
  unsigned Status = 0;
  std::string Body;
};

// One POST to 127.0.0.1:port, with extra header fields. A connection that cannot be made or
// breaks before the answer fails with ErrAppUnreachable as its cause.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;
Result<HttpAnswer> PostLoopback(std::uint16_t port, std::string_view target, std::string body,
                                std::chrono::milliseconds timeout,
                                const HeaderFields& headers = {});

// A command to the running application on its endpoint, with its per-run secret: the result
// as JSON text, or the application's error as this call's failure.
Result<std::string> SendAppCommand(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                   boost::json::object command);

// One operation, carried out by whoever may write the data directory now: this process under
// the store's lock (held only for the operation), or else the running application through its
// endpoint, so that its window follows. While another command holds the lock, or the
// application has not published its endpoint yet, it tries again until wait has passed.
struct WriterRoute {
  std::function<Result<std::string>(config::Store&)> local;
  std::function<Result<std::string>(const Endpoint&)> app;
};
Result<std::string> WithWriter(const DataLocation& location, const WriterRoute& route,
                               std::chrono::milliseconds wait);

// The catalogue as stored, for reading only: through the store when no one holds it, else
// from the file the holder writes (every write replaces it whole, so it is never half-written).
Result<model::Config> ReadCatalogue(const DataLocation& location);

}  // namespace mirol::app
