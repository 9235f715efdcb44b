#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::shell {

// One call made by the page through window.mirol.call(method, ...args). Each argument is the
// JSON text the page produced for it ("null" for undefined), so that records reach their
// decoders exactly as the page wrote them.
struct Call {
  std::string Method;
  std::vector<std::string> Args;
};

// Answers a call with the JSON text of its result, or an error whose message the page's
// promise is rejected with. Runs on a worker thread of its own; calls run concurrently.
using CallHandler = std::function<Result<std::string>(const Call& call)>;

// The script injected at document start that defines window.mirol:
//   call(method, ...args) -> Promise (resolves with the parsed result, rejects with an Error
//                            whose message is the back end's message text)
//   on(event, handler)    -> function that removes the handler
std::string_view BridgeScript();

// Parses the page's message ({"method": text, "args": [json text, ...]}).
Result<Call> ParseCall(std::string_view message);

// The script that delivers an event to the page's handlers; dataJson is JSON text.
std::string EventScript(std::string_view name, std::string_view dataJson);

}  // namespace mirol::shell
