#pragma once

#include <tl/expected.hpp>

#include <string>
#include <utility>

#include "core/error.h"

namespace mirol {

template <typename T>
using Result = tl::expected<T, Error>;

// Result of an operation that yields nothing but may fail.
using Status = tl::expected<void, Error>;

inline tl::unexpected<Error> Fail(Error err) { return tl::unexpected<Error>(std::move(err)); }
inline tl::unexpected<Error> Fail(std::string message) {
  return tl::unexpected<Error>(Error(std::move(message)));
}

namespace detail {
template <typename T>
T TakeValue(tl::expected<T, Error>&& result) {
  return std::move(*result);
}
inline void TakeValue(tl::expected<void, Error>&&) {}
}  // namespace detail

}  // namespace mirol

// The value of a Result, or a return of its error from the enclosing function (which must
// return a Result or Status):  auto config = TRY(Decode(bytes));  TRY(store.Close());
#define TRY(...)                                                            \
  ({                                                                        \
    auto try_result_ = (__VA_ARGS__);                                       \
    if (!try_result_) return ::mirol::Fail(std::move(try_result_).error()); \
    ::mirol::detail::TakeValue(std::move(try_result_));                     \
  })

// TRY with the error given a context, as Error::Wrap does ("context: cause"); the context is
// evaluated only on failure:  auto body = TRY_WRAP("endpoint: fetch manifest", Fetch(url));
#define TRY_WRAP(context, ...)                                                    \
  ({                                                                              \
    auto try_result_ = (__VA_ARGS__);                                             \
    if (!try_result_) {                                                           \
      return ::mirol::Fail(::mirol::Error::Wrap((context), try_result_.error())); \
    }                                                                             \
    ::mirol::detail::TakeValue(std::move(try_result_));                           \
  })
