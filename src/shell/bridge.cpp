/*
 * Holds both ends of the text protocol between the page and the back end. The injected script
 * encodes each argument to JSON text and then the whole message again; ParseCall undoes the outer
 * layer only, and EventScript builds the script line that reaches the injected dispatcher. The
 * message fields and the name __mirolDispatch must stay the same on both sides.
 */
#include "shell/bridge.h"

#include <boost/json.hpp>

namespace mirol::shell {

std::string_view BridgeScript() {
  // Every on() wraps its handler in a new function, so a handler added twice runs twice and each
  // remover drops its own entry. dispatch walks a copy of the set, which lets handlers remove
  // themselves, and rethrows an error from a timer so that the remaining handlers still run.
  static constexpr std::string_view kScript = R"JS((() => {
  if (window.mirol) return;
  const channel = window.webkit.messageHandlers.mirol;
  const listeners = new Map();
  const encode = (value) => {
    const text = JSON.stringify(value);
    return text === undefined ? 'null' : text;
  };
  const call = async (method, ...args) => {
    const message = JSON.stringify({ method: String(method), args: args.map(encode) });
    let reply;
    try {
      reply = await channel.postMessage(message);
    } catch (failure) {
      const text =
        typeof failure === 'string' ? failure : failure && failure.message ? failure.message : String(failure);
      throw new Error(text);
    }
    return typeof reply === 'string' && reply !== '' ? JSON.parse(reply) : null;
  };
  const on = (event, handler) => {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (data) => handler(data);
    listeners.get(name).add(entry);
    return () => {
      const set = listeners.get(name);
      if (set) set.delete(entry);
    };
  };
  const dispatch = (event, data) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry(data);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  };
  const api = Object.freeze({ call, on });
  Object.defineProperty(window, 'mirol', { value: api, enumerable: true });
  Object.defineProperty(window, '__mirolDispatch', { value: dispatch });
})();
)JS";
  return kScript;
}

Result<Call> ParseCall(std::string_view message) {
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(message, ec);
  if (ec || !parsed.is_object()) return Fail("bridge call must be a JSON object");
  const boost::json::object& object = parsed.get_object();
  const boost::json::value* method = object.if_contains("method");
  if (method == nullptr || !method->is_string()) return Fail("bridge call has no method name");
  Call call{std::string(method->get_string()), {}};
  if (const boost::json::value* args = object.if_contains("args")) {
    if (!args->is_array()) return Fail("bridge call arguments must be a list");
    // For call("open", "a", 1) the list holds the texts "\"a\"" and "1", and they are stored still
    // encoded.
    for (const boost::json::value& arg : args->get_array()) {
      if (!arg.is_string()) return Fail("bridge call argument must be JSON text");
      call.Args.emplace_back(arg.get_string());
    }
  }
  return call;
}

std::string EventScript(std::string_view name, std::string_view dataJson) {
  // The name is serialised to a quoted, escaped string, but dataJson goes into the script as it
  // is.
  return "window.__mirolDispatch && window.__mirolDispatch(" +
         boost::json::serialize(boost::json::string(name)) + ", " + std::string(dataJson) + ");";
}

}  // namespace mirol::shell
