#include "app/discovery.h"

#include <boost/json.hpp>
#include <chrono>

namespace mirol::app {

namespace json = boost::json;

namespace {

// Progress reaches the page at most this often, so a fast scan does not flood the window.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

json::object countsJson(const std::string& id, const discover::ScanCounts& counts) {
  return json::object{{"scan", id},
                      {"seen", counts.FoldersSeen},
                      {"found", counts.Repositories},
                      {"unreadable", counts.Unreadable}};
}

}  // namespace

std::string DiscoveryScans::Start(std::vector<std::string> roots, discover::ScanOptions options) {
  std::lock_guard lock(mutex_);
  // Finished scans leave their threads behind until the next start.
  std::erase_if(scans_, [](auto& entry) { return entry.second.finished->load(); });
  std::string id = "scan-" + std::to_string(++next_);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread([this, id, finished, roots = std::move(roots),
                       options = std::move(options)](std::stop_token stop) {
    run(id, roots, options, stop);
    finished->store(true);
  });
  scans_.emplace(id, Scan{std::move(thread), std::move(finished)});
  return id;
}

void DiscoveryScans::Cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (auto found = scans_.find(id); found != scans_.end()) found->second.thread.request_stop();
}

void DiscoveryScans::CancelAll() {
  std::map<std::string, Scan> scans;
  {
    std::lock_guard lock(mutex_);
    scans.swap(scans_);
  }
  for (auto& [_, scan] : scans) scan.thread.request_stop();
  scans.clear();  // joins
}

void DiscoveryScans::run(const std::string& id, const std::vector<std::string>& roots,
                         const discover::ScanOptions& options, std::stop_token stop) {
  json::array pending;
  auto last = std::chrono::steady_clock::now();
  auto flush = [&](const discover::ScanCounts& counts, bool force) {
    auto now = std::chrono::steady_clock::now();
    if (!force && now - last < kProgressInterval) return;
    last = now;
    json::object event = countsJson(id, counts);
    event["repositories"] = std::move(pending);
    pending = json::array();
    emit_(kDiscoverProgress, json::serialize(event));
  };
  discover::ScanCallbacks callbacks;
  callbacks.Found = [&](const discover::Repository& repository, const discover::ScanCounts& counts) {
    pending.emplace_back(json::object{{"path", repository.Path}, {"name", repository.Name}});
    flush(counts, false);
  };
  callbacks.Progress = [&](const discover::ScanCounts& counts) { flush(counts, false); };
  auto result = discover::ScanRepositories(roots, options, callbacks, stop);
  json::object done;
  if (result) {
    flush(*result, true);
    done = countsJson(id, *result);
    done["error"] = nullptr;
  } else {
    done = countsJson(id, {});
    done["error"] = result.error().Message();
  }
  done["cancelled"] = stop.stop_requested();
  emit_(kDiscoverDone, json::serialize(done));
}

std::string RecentsJson(const discover::Recents& recents, const std::string& home) {
  json::array folders;
  for (const discover::RecentFolder& folder : recents.Folders) {
    folders.emplace_back(
        json::object{{"path", folder.Path}, {"name", folder.Name}, {"source", folder.Source}});
  }
  return json::serialize(json::object{{"folders", std::move(folders)},
                                      {"remoteSkipped", recents.RemoteSkipped},
                                      {"vanished", recents.Vanished},
                                      {"home", home}});
}

}  // namespace mirol::app
