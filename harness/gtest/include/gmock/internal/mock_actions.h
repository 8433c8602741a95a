// The actions a test gives WillOnce, WillRepeatedly and WillByDefault. Each
// is a callable that takes the mocked function's arguments, so it fits any
// function it makes sense for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gmock/internal/mock_action.h"

namespace testing {
namespace detail {

//! The k-th of the arguments, as passed.
template <std::size_t k, typename... A>
auto argument(A&... arguments) -> decltype(std::get<k>(std::tie(arguments...))) {
    // std::tie builds a tuple of lvalue references, so this yields the caller's own argument
    // rather than a copy, and writing through it changes that object. An index beyond the last
    // argument does not compile.
    return std::get<k>(std::tie(arguments...));
}

// The call operator is const and copies the stored value out, so one action can answer repeated
// calls, and T must be copyable.
template <typename T>
struct ReturnAction {
    T value;
    template <typename... A>
    T operator()(A&&...) const {
        return value;
    }
};

// Returns std::nullptr_t, which converts to raw and smart pointer types alike, so no pointer type
// has to be named.
struct ReturnNullAction {
    template <typename... A>
    std::nullptr_t operator()(A&&...) const {
        return nullptr;
    }
};

struct ReturnVoidAction {
    template <typename... A>
    void operator()(A&&...) const {}
};

// Keeps only an address: the object must outlive every call the action answers.
template <typename T>
struct ReturnRefAction {
    T* object;
    template <typename... A>
    T& operator()(A&&...) const {
        return *object;
    }
};

// Actions are copied on their way to a call, and the shared pointer makes all the copies refer to
// one object. A change made through the returned reference is therefore seen by later calls.
template <typename T>
struct ReturnRefOfCopyAction {
    std::shared_ptr<T> copy;
    template <typename... A>
    T& operator()(A&&...) const {
        return *copy;
    }
};

// The pointer is read at each call, and the decayed return type makes the result a copy of what it
// then points to.
template <typename P>
struct ReturnPointeeAction {
    P pointer;
    template <typename... A>
    auto operator()(A&&...) const -> typename std::decay<decltype(*pointer)>::type {
        return *pointer;
    }
};

template <std::size_t k>
struct ReturnArgAction {
    // Decaying the type returns a copy, so the result does not refer to a parameter that ends with
    // the call.
    template <typename... A>
    auto operator()(A&&... arguments) const ->
        typename std::decay<decltype(argument<k>(arguments...))>::type {
        return argument<k>(arguments...);
    }
};

template <std::size_t k, typename P>
struct SaveArgAction {
    P pointer;
    template <typename... A>
    void operator()(A&&... arguments) const {
        *pointer = argument<k>(arguments...);
    }
};

// Dereferences the argument itself, so a call handled by this action must not pass null there.
template <std::size_t k, typename P>
struct SaveArgPointeeAction {
    P pointer;
    template <typename... A>
    void operator()(A&&... arguments) const {
        *pointer = *argument<k>(arguments...);
    }
};

// SetArgPointee<1>(5) on a function taking (int, int*) stores 5 where the second argument points;
// that pointer must be valid.
template <std::size_t k, typename T>
struct SetArgPointeeAction {
    T value;
    template <typename... A>
    void operator()(A&&... arguments) const {
        *argument<k>(arguments...) = value;
    }
};

template <std::size_t k, typename T>
struct SetArgRefereeAction {
    T value;
    template <typename... A>
    void operator()(A&&... arguments) const {
        // Reaches the caller's variable only when the mocked parameter is a reference; for a
        // by-value parameter just the call's own copy changes.
        argument<k>(arguments...) = value;
    }
};

// Holds the iterators, not the elements: the source range must stay valid until the last call, and
// the destination needs room for last - first elements.
template <std::size_t k, typename I>
struct SetArrayArgumentAction {
    I first;
    I last;
    template <typename... A>
    void operator()(A&&... arguments) const {
        std::copy(first, last, argument<k>(arguments...));
    }
};

template <typename T, typename V>
struct AssignAction {
    T* target;
    V value;
    template <typename... A>
    void operator()(A&&...) const {
        *target = value;
    }
};

template <typename Object, typename Method>
struct MethodAction {
    Object object;
    Method method;
    template <typename... A>
    auto operator()(A&&... arguments) const -> decltype(((*object).*method)(arguments...)) {
        // Dereferencing first lets the object be a raw or a smart pointer. FunctionMocker::invoke
        // releases mock_mutex() before performing an action, so the method may call mocks itself.
        return ((*object).*method)(arguments...);
    }
};

template <typename Object, typename Method>
struct MethodWithoutArgsAction {
    Object object;
    Method method;
    template <typename... A>
    auto operator()(A&&...) const -> decltype(((*object).*method)()) {
        return ((*object).*method)();
    }
};

// The callable is const inside this operator, so a mutable lambda does not fit here.
template <typename G>
struct WithoutArgsAction {
    G callable;
    template <typename... A>
    auto operator()(A&&...) const -> decltype(callable()) {
        return callable();
    }
};

template <typename G>
struct IgnoreResultAction {
    G callable;
    template <typename... A>
    void operator()(A&&... arguments) const {
        (void)callable(arguments...);
    }
};

// Indices select and reorder: with k = 2, 0 a call with (a, b, c) becomes callable(c, a). An index
// may also be repeated.
template <typename G, std::size_t... k>
struct WithArgsAction {
    G callable;
    template <typename... A>
    auto operator()(A&&... arguments) const -> decltype(callable(argument<k>(arguments...)...)) {
        return callable(argument<k>(arguments...)...);
    }
};

template <typename Last>
struct DoAllAction {
    Last last;
    template <typename... A>
    auto operator()(A&&... arguments) const -> decltype(last(arguments...)) {
        return last(arguments...);
    }
};

// One link of a DoAll chain; its return type is that of the rest, so the last action decides what
// the mocked function returns.
template <typename First, typename Rest>
struct DoAllStep {
    First first;
    Rest rest;
    template <typename... A>
    auto operator()(A&&... arguments) const -> decltype(rest(arguments...)) {
        // The arguments go on as lvalues, not forwarded, so this action is not handed rvalues to
        // move from before the rest sees them. Its result is dropped, and if it throws, the rest
        // does not run.
        first(arguments...);
        return rest(arguments...);
    }
};

template <typename Last>
DoAllAction<Last> do_all(Last last) {
    return DoAllAction<Last>{std::move(last)};
}
// Peels off one action per step: do_all(a, b, c) gives a step holding a and a step holding b and
// the final c, which run in that order.
template <typename First, typename Second, typename... Rest>
auto do_all(First first, Second second, Rest... rest)
    -> DoAllStep<First, decltype(do_all(std::move(second), std::move(rest)...))> {
    return {std::move(first), do_all(std::move(second), std::move(rest)...)};
}

#ifdef __cpp_exceptions
template <typename E>
struct ThrowAction {
    E exception;
    template <typename... A>
    void operator()(A&&...) const {
        // Throws a copy, leaving the stored exception for further calls.
        throw exception;
    }
};
#endif

}  // namespace detail

// T is deduced by value, so Return("abc") stores a const char* that is converted to the function's
// return type at each call.
template <typename T>
detail::ReturnAction<T> Return(T value) {
    return {std::move(value)};
}
inline detail::ReturnVoidAction Return() {
    return {};
}
inline detail::ReturnNullAction ReturnNull() {
    return {};
}
// Taking T& rejects an ordinary temporary, whose address would dangle once the action is stored.
template <typename T>
detail::ReturnRefAction<T> ReturnRef(T& object) {
    return {&object};
}
// The copy is made here, so later changes to the argument do not show in what the mock returns.
template <typename T>
detail::ReturnRefOfCopyAction<T> ReturnRefOfCopy(const T& value) {
    return {std::make_shared<T>(value)};
}
// If the pointed-to variable is 1 now and 7 at the call, the mock returns 7; Return would have
// kept the 1.
template <typename P>
detail::ReturnPointeeAction<P> ReturnPointee(P pointer) {
    return {pointer};
}
template <std::size_t k>
detail::ReturnArgAction<k> ReturnArg() {
    return {};
}
// Passes the callable through unchanged; Action's constructors then accept it with the function's
// arguments or with none.
template <typename G>
G Invoke(G callable) {
    return callable;
}
template <typename Object, typename Method>
detail::MethodAction<Object, Method> Invoke(Object object, Method method) {
    return {object, method};
}
template <typename G>
detail::WithoutArgsAction<G> InvokeWithoutArgs(G callable) {
    return {std::move(callable)};
}
template <typename Object, typename Method>
detail::MethodWithoutArgsAction<Object, Method> InvokeWithoutArgs(Object object, Method method) {
    return {object, method};
}
// Needs at least one action, since do_all has no overload for an empty list.
template <typename... Actions>
auto DoAll(Actions... actions) -> decltype(detail::do_all(std::move(actions)...)) {
    return detail::do_all(std::move(actions)...);
}
template <std::size_t k, typename P>
detail::SaveArgAction<k, P> SaveArg(P pointer) {
    return {pointer};
}
template <std::size_t k, typename P>
detail::SaveArgPointeeAction<k, P> SaveArgPointee(P pointer) {
    return {pointer};
}
template <std::size_t k, typename T>
detail::SetArgPointeeAction<k, T> SetArgPointee(T value) {
    return {std::move(value)};
}
template <std::size_t k, typename T>
detail::SetArgRefereeAction<k, T> SetArgReferee(T value) {
    return {std::move(value)};
}
template <std::size_t k, typename I>
detail::SetArrayArgumentAction<k, I> SetArrayArgument(I first, I last) {
    return {first, last};
}
template <typename T, typename V>
detail::AssignAction<T, V> Assign(T* target, V value) {
    return {target, std::move(value)};
}
// The tag converts to an empty Action, which makes invoke look for an ON_CALL action and then a
// default value. It has no call operator, so it cannot serve as a step of DoAll.
inline detail::DefaultActionTag DoDefault() {
    return {};
}
template <typename G>
detail::IgnoreResultAction<G> IgnoreResult(G callable) {
    return {std::move(callable)};
}
template <std::size_t k, typename G>
detail::WithArgsAction<G, k> WithArg(G callable) {
    return {std::move(callable)};
}
// The indices are given explicitly and G is deduced, as in WithArgs<0, 2>(f).
template <std::size_t... k, typename G>
detail::WithArgsAction<G, k...> WithArgs(G callable) {
    return {std::move(callable)};
}
template <typename G>
detail::WithoutArgsAction<G> WithoutArgs(G callable) {
    return {std::move(callable)};
}
#ifdef __cpp_exceptions
template <typename E>
detail::ThrowAction<E> Throw(E exception) {
    return {std::move(exception)};
}
#endif

}  // namespace testing
