#pragma once

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirol {

// An error is a message with an optional cause. Copies share identity, so a fixed error
// defined once (a singleton) can be recognised anywhere along a cause chain with Is().
class Error {
 public:
  explicit Error(std::string message);

  // "context: cause", keeping cause reachable for Is().
  static Error Wrap(std::string_view context, const Error& cause);
  // A fully formatted message that keeps cause attached (the %w placeholder).
  static Error WithCause(std::string message, const Error& cause);

  const std::string& Message() const { return node_->message; }
  std::optional<Error> Cause() const;

  // True when err or any error in its cause chain is target itself (not merely equal text).
  friend bool Is(const Error& err, const Error& target);

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Node> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  std::shared_ptr<const Node> node_;
};

bool Is(const Error& err, const Error& target);

}  // namespace mirol

// %v of an error is its message.
template <>
struct fmt::formatter<mirol::Error> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const mirol::Error& err, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(err.Message(), ctx);
  }
};
