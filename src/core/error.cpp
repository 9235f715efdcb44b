#include "core/error.h"

namespace mirol {

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), nullptr})) {}

Error Error::Wrap(std::string_view context, const Error& cause) {
  return WithCause(fmt::format("{}: {}", context, cause.Message()), cause);
}

Error Error::WithCause(std::string message, const Error& cause) {
  return Error(std::make_shared<const Node>(Node{std::move(message), cause.node_}));
}

std::optional<Error> Error::Cause() const {
  if (!node_->cause) return std::nullopt;
  return Error(node_->cause);
}

bool Is(const Error& err, const Error& target) {
  for (const Error::Node* node = err.node_.get(); node != nullptr; node = node->cause.get()) {
    if (node == target.node_.get()) return true;
  }
  return false;
}

}  // namespace mirol
