#include "harness.h"
#include "read_stream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// Last: Xlib defines macros (Bool, None, Status) that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace mirol::desktop {

namespace {

using Clock = std::chrono::steady_clock;

bool poll(std::chrono::milliseconds timeout, const std::function<bool()>& ready) {
  auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

std::string propertyText(Display* display, Window window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
    if (format == 32 && count > 0) text = std::to_string(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return text;
}

// Windows come and go while the tree is walked (a process that closes its window, GTK's
// short-lived helper windows): a window gone by the time it is asked about is simply not a
// match, where Xlib's default error handler would end the whole test program.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Holds the ignoring handler for the life of one display connection (errors arrive as late
// as its closing round trip).
struct IgnoreXErrors {
  IgnoreXErrors() : previous(XSetErrorHandler(ignoreXError)) {}
  ~IgnoreXErrors() { XSetErrorHandler(previous); }
  XErrorHandler previous;
};

// Every mapped window below root whose _NET_WM_PID is pid and whose _NET_WM_NAME is title.
// Windows of other programs on the same display may close while the tree is read; requests
// about them then fail, which Xlib's default handler would turn into an exit of the test.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

std::vector<Window> findWindows(Display* display, pid_t pid, const std::string& title) {
  std::vector<Window> found;
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::function<void(Window)> walk = [&](Window window) {
    XWindowAttributes attributes{};
    // A window is realised (and named) well before it is mapped; until then GTK ignores
    // close requests, as there is nothing on screen to close.
    if (propertyText(display, window, pidAtom, XA_CARDINAL) == std::to_string(pid) &&
        propertyText(display, window, nameAtom, utf8) == title &&
        XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found.push_back(window);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) walk(children[i]);
    if (children != nullptr) XFree(children);
  };
  XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
  walk(DefaultRootWindow(display));
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

}  // namespace

Process Spawn(const std::string& program, const std::map<std::string, std::string>& extra,
              const std::filesystem::path& log) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (extra.count(name) == 0) env.push_back(text);
  }
  for (const auto& [name, value] : extra) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> words;
  std::istringstream split(program);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Process process{-1, log};
  if (posix_spawnp(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    process.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return process;
}

std::optional<int> WaitExit(Process& process, std::chrono::milliseconds timeout) {
  if (process.pid <= 0) return std::nullopt;
  std::optional<int> code;
  poll(timeout, [&] {
    int status = 0;
    if (waitpid(process.pid, &status, WNOHANG) != process.pid) return false;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    process.pid = -1;
    return true;
  });
  return code;
}

bool Running(const Process& process) {
  if (process.pid <= 0) return false;
  int status = 0;
  return waitpid(process.pid, &status, WNOHANG) == 0;
}

void Kill(Process& process) {
  if (process.pid <= 0) return;
  kill(process.pid, SIGKILL);
  waitpid(process.pid, nullptr, 0);
  process.pid = -1;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadStream(in);
}

bool WaitForLog(const Process& process, const std::string& text,
                std::chrono::milliseconds timeout) {
  return poll(timeout, [&] { return ReadFile(process.log).find(text) != std::string::npos; });
}

bool WaitForWindow(const Process& process, const std::string& title,
                   std::chrono::milliseconds timeout) {
  IgnoreXErrors ignore;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool found = poll(timeout, [&] { return !findWindows(display, process.pid, title).empty(); });
  XCloseDisplay(display);
  return found;
}

bool CloseWindow(const Process& process, const std::string& title) {
  IgnoreXErrors ignore;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  std::vector<Window> windows = findWindows(display, process.pid, title);
  for (Window window : windows) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XFlush(display);
  XCloseDisplay(display);
  return !windows.empty();
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

PageDriver::PageDriver(int inspectorPort) : port_(FreePort()) {
  driver_ = Spawn("WebKitWebDriver --port=" + std::to_string(port_) +
                      " --target=127.0.0.1:" + std::to_string(inspectorPort),
                  {}, "/dev/null");
}

PageDriver::~PageDriver() {
  if (driver_.pid > 0) {
    kill(driver_.pid, SIGTERM);
    if (!WaitExit(driver_, std::chrono::seconds(3))) Kill(driver_);
  }
}

std::string HttpRequest(int port, const std::string& method, const std::string& target,
                        const std::string& body) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  try {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::content_type, "application/json");
    req.set(http::field::accept, "application/json, text/event-stream");
    req.body() = body;
    req.prepare_payload();
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return res.body();
  } catch (const std::exception& e) {
    return std::string("{\"value\":{\"error\":\"transport\",\"message\":\"") + e.what() + "\"}}";
  }
}

std::string PageDriver::request(const std::string& method, const std::string& target,
                                const std::string& body) {
  return HttpRequest(port_, method, target, body);
}

bool PageDriver::Connect(std::chrono::milliseconds timeout) {
  return poll(timeout, [&] {
    std::string reply = request(
        "POST", "/session", R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{}}}})");
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(reply, ec);
    if (ec || !parsed.is_object()) return false;
    const auto* value = parsed.get_object().if_contains("value");
    if (value == nullptr || !value->is_object()) return false;
    const auto* id = value->get_object().if_contains("sessionId");
    if (id == nullptr || !id->is_string()) return false;
    session_ = std::string(id->get_string());
    return true;
  });
}

std::string PageDriver::RunAsync(const std::string& script) {
  boost::json::object body{{"script", script}, {"args", boost::json::array()}};
  std::string reply = request("POST", "/session/" + session_ + "/execute/async",
                              boost::json::serialize(body));
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(reply, ec);
  if (ec || !parsed.is_object() || !parsed.get_object().contains("value")) return reply;
  return boost::json::serialize(parsed.get_object().at("value"));
}

std::string PageDriver::Run(const std::string& script) {
  return RunAsync("const done = arguments[arguments.length - 1]; Promise.resolve((async () => {" +
                  script + "})()).then(done, (e) => done('ERROR ' + (e && e.message)));");
}

}  // namespace mirol::desktop
