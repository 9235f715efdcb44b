#include "shell/scheme.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace mirol::shell {

namespace {

std::mutex handlerMu;
std::shared_ptr<RequestHandler> current;

std::shared_ptr<RequestHandler> currentHandler() {
  std::lock_guard lock(handlerMu);
  return current;
}

}  // namespace

Response ServeLocal(const std::string& path) {
  std::shared_ptr<RequestHandler> handler = currentHandler();
  if (!handler || !*handler) return NotFound();
  return (*handler)(path);
}

namespace {

Response answer(const char* uri) {
  if (uri == nullptr) return NotFound();
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return NotFound();
  std::string host = g_uri_get_host(parsed) != nullptr ? g_uri_get_host(parsed) : "";
  g_autofree char* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr);
  if (path == nullptr) return NotFound();
  std::string decoded = *path == '\0' ? "/" : path;
  if (host != "localhost") return NotFound();
  return ServeLocal(decoded);
}

void onRequest(WebKitURISchemeRequest* request, gpointer) {
  Response response = answer(webkit_uri_scheme_request_get_uri(request));
  auto* body = new std::string(std::move(response.Body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); },
                                             body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.Status), nullptr);
  if (!response.ContentType.empty()) {
    webkit_uri_scheme_response_set_content_type(reply, response.ContentType.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!response.ContentType.empty()) {
    soup_message_headers_replace(headers, "Content-Type", response.ContentType.c_str());
  }
  for (const auto& [name, value] : response.Headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

}  // namespace

void SetSchemeHandler(RequestHandler handler) {
  std::lock_guard lock(handlerMu);
  current = handler ? std::make_shared<RequestHandler>(std::move(handler)) : nullptr;
}

void RegisterScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "mirol", onRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled, so that the bundle's module scripts and fetches load from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, "mirol");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "mirol");
}

}  // namespace mirol::shell
