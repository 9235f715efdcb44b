#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace mirol::update {

// A feed is fetched over https; plain http only from this machine itself (127.0.0.0/8, ::1,
// localhost), where tests and local staging servers answer.
bool IsLoopbackHost(std::string_view host);
Status CheckFeedUrl(std::string_view url);

// The feed URL with the request's parameters, as placeholders or as a sorted query.
Result<std::string> BuildRequestUrl(const std::string& feedUrl, const std::string& platform,
                                    const std::string& arch, const std::string& version,
                                    const std::string& channel);

// An artifact's URL (absolute or relative) resolved against the request URL; http or https only.
Result<std::string> ResolveArtifactUrl(const std::string& requestUrl, const std::string& ref);

}  // namespace mirol::update
