// Action<R(Args...)>: what a mocked function does when called. Made from any
// callable that takes the function's arguments, or none of them; an empty
// action (DoDefault()) does what the function does by default.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "gmock/internal/matcher_traits.h"

namespace testing {
namespace detail {

template <typename G, typename = void, typename... Args>
struct invocable_with_impl : std::false_type {};
template <typename G, typename... Args>
struct invocable_with_impl<G, void_t<decltype(std::declval<G&>()(std::declval<Args>()...))>,
                           Args...> : std::true_type {};

//! Whether a G can be called with arguments of the types Args.
template <typename G, typename... Args>
using invocable_with = invocable_with_impl<G, void, Args...>;

//! A callable that takes no arguments, called with the function's.
template <typename G>
struct ArgumentsIgnored {
    G callable;
    template <typename... A>
    auto operator()(A&&...) -> decltype(callable()) {
        return callable();
    }
};

//! The action DoDefault() makes: the function's default behaviour.
struct DefaultActionTag {};

}  // namespace detail

template <typename F>
class Action;

template <typename R, typename... Args>
class Action<R(Args...)> {
  public:
    //! The default action.
    Action() = default;
    Action(detail::DefaultActionTag) {}  // NOLINT(google-explicit-constructor)
    template <typename G,
              typename std::enable_if<detail::invocable_with<G, Args...>::value, int>::type = 0>
    Action(G callable)  // NOLINT(google-explicit-constructor): as tests pass them
        : callable_(std::move(callable)) {}
    template <typename G, typename std::enable_if<!detail::invocable_with<G, Args...>::value &&
                                                      detail::invocable_with<G>::value,
                                                  int>::type = 0>
    Action(G callable)  // NOLINT(google-explicit-constructor)
        : callable_(detail::ArgumentsIgnored<G>{std::move(callable)}) {}

    //! Whether this is the default action (nothing to perform).
    bool IsDoDefault() const { return !callable_; }
    R operator()(Args... args) const { return callable_(std::forward<Args>(args)...); }

  private:
    std::function<R(Args...)> callable_;
};

//! An action whose callable works for any function type it is used with.
template <typename Impl>
Impl MakePolymorphicAction(const Impl& impl) {
    return impl;
}

}  // namespace testing
