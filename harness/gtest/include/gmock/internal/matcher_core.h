// The matcher machinery: listeners that collect explanations, the interface
// a matcher implements, Matcher<T> (a typed, shareable matcher that
// describes itself and explains its verdict), and the casts that turn any
// matcher-like value into one. Matcher-like values are Matcher<U>, objects
// of a class that declares `using is_gtest_matcher = void;` (every matcher
// this layer provides, PolymorphicMatcher, the MATCHER classes and users'
// own), and plain values, which match what equals them.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "gmock/internal/matcher_traits.h"
#include "gtest/gtest.h"

namespace testing {

//! Receives a matcher's explanation of its verdict. Nothing is written when
//! no stream is attached (IsInterested() is false).
class MatchResultListener {
  public:
    explicit MatchResultListener(std::ostream* stream) : stream_(stream) {}
    virtual ~MatchResultListener() = default;
    MatchResultListener(const MatchResultListener&) = delete;
    MatchResultListener& operator=(const MatchResultListener&) = delete;

    template <typename T>
    MatchResultListener& operator<<(const T& value) {
        if (stream_ != nullptr)
            *stream_ << value;
        return *this;
    }
    //! The attached stream, or null.
    std::ostream* stream() { return stream_; }
    bool IsInterested() const { return stream_ != nullptr; }

  private:
    std::ostream* stream_;
};

//! A listener that keeps the explanation as a string.
class StringMatchResultListener : public MatchResultListener {
  public:
    StringMatchResultListener() : MatchResultListener(&text_) {}
    std::string str() const { return text_.str(); }
    void Clear() { text_.str(""); }

  private:
    std::ostringstream text_;
};

//! What a matcher of values passed as `T` implements.
template <typename T>
class MatcherInterface {
  public:
    virtual ~MatcherInterface() = default;
    //! Whether `value` matches; the listener may be told why.
    virtual bool MatchAndExplain(T value, MatchResultListener* listener) const = 0;
    //! "is equal to 5": what a matching value is.
    virtual void DescribeTo(std::ostream* os) const = 0;
    //! What a value that does not match is.
    virtual void DescribeNegationTo(std::ostream* os) const {
        *os << "not (";
        DescribeTo(os);
        *os << ")";
    }
};

template <typename T>
class Matcher;

namespace detail {

//! A listener that discards the explanation.
class DiscardingListener : public MatchResultListener {
  public:
    DiscardingListener() : MatchResultListener(nullptr) {}
};

//! A matcher written for values passed by copy, used where they are passed
//! by reference.
template <typename Value>
class ByCopyInterface final : public MatcherInterface<const Value&> {
  public:
    explicit ByCopyInterface(std::shared_ptr<const MatcherInterface<Value>> inner)
        : inner_(std::move(inner)) {}
    bool MatchAndExplain(const Value& value, MatchResultListener* listener) const override {
        return inner_->MatchAndExplain(value, listener);
    }
    void DescribeTo(std::ostream* os) const override { inner_->DescribeTo(os); }
    void DescribeNegationTo(std::ostream* os) const override { inner_->DescribeNegationTo(os); }

  private:
    std::shared_ptr<const MatcherInterface<Value>> inner_;
};

// A matcher class's MatchAndExplain takes a listener, or (the shorter form of
// users' own matchers) the listener's stream.
template <typename M, typename Arg>
auto call_match(const M& matcher, Arg value, MatchResultListener* listener, int)
    -> decltype(matcher.MatchAndExplain(value, listener)) {
    return matcher.MatchAndExplain(value, listener);
}
template <typename M, typename Arg>
bool call_match(const M& matcher, Arg value, MatchResultListener* listener, long) {
    return matcher.MatchAndExplain(value, listener->stream());
}

//! A matcher class used as a MatcherInterface<Arg>.
template <typename Arg, typename M>
class ClassInterface final : public MatcherInterface<Arg> {
  public:
    explicit ClassInterface(M matcher) : matcher_(std::move(matcher)) {}
    bool MatchAndExplain(Arg value, MatchResultListener* listener) const override {
        return call_match<M, Arg>(matcher_, static_cast<Arg>(value), listener, 0);
    }
    void DescribeTo(std::ostream* os) const override { matcher_.DescribeTo(os); }
    void DescribeNegationTo(std::ostream* os) const override { matcher_.DescribeNegationTo(os); }

  private:
    M matcher_;
};

//! A Matcher<Inner> used for values of another type, converted to Inner's.
template <typename Arg, typename InnerArg>
class ConvertingInterface final : public MatcherInterface<Arg> {
  public:
    explicit ConvertingInterface(std::shared_ptr<const MatcherInterface<InnerArg>> inner)
        : inner_(std::move(inner)) {}
    bool MatchAndExplain(Arg value, MatchResultListener* listener) const override {
        return inner_->MatchAndExplain(static_cast<InnerArg>(value), listener);
    }
    void DescribeTo(std::ostream* os) const override { inner_->DescribeTo(os); }
    void DescribeNegationTo(std::ostream* os) const override { inner_->DescribeNegationTo(os); }

  private:
    std::shared_ptr<const MatcherInterface<InnerArg>> inner_;
};

template <typename T>
class EqMatcher;

}  // namespace detail

//! A matcher of values of type T (passed as `const T&`, or as T when T is a
//! reference). Copies share the implementation. Converts implicitly from a
//! matcher class, and from a value of T, which it then requires equality to.
template <typename T>
class Matcher {
  public:
    //! How the matched value is passed.
    using Argument = detail::matcher_argument_t<T>;

    //! Matches anything.
    Matcher();
    explicit Matcher(const MatcherInterface<Argument>* impl) : impl_(impl) {}
    //! A matcher written for values passed by copy.
    template <typename U,
              typename std::enable_if<!std::is_reference<T>::value && std::is_same<U, T>::value,
                                      int>::type = 0>
    explicit Matcher(const MatcherInterface<U>* impl)
        : impl_(std::make_shared<detail::ByCopyInterface<T>>(
              std::shared_ptr<const MatcherInterface<T>>(impl))) {}
    template <typename M,
              typename std::enable_if<detail::is_matcher_class<M>::value, int>::type = 0>
    Matcher(M matcher)  // NOLINT(google-explicit-constructor): as tests pass them
        : impl_(std::make_shared<detail::ClassInterface<Argument, M>>(std::move(matcher))) {}
    //! Matches what equals `value`.
    Matcher(const detail::bare_t<T>& value);  // NOLINT(google-explicit-constructor)
    //! A C string for a matcher of strings: matches what equals it.
    template <typename C,
              typename std::enable_if<std::is_same<C, char>::value &&
                                          !std::is_same<detail::bare_t<T>, const char*>::value &&
                                          !std::is_same<detail::bare_t<T>, char*>::value &&
                                          std::is_constructible<detail::bare_t<T>, const C*>::value,
                                      int>::type = 0>
    Matcher(const C* text)  // NOLINT(google-explicit-constructor)
        : Matcher(detail::bare_t<T>(text)) {}

    bool MatchAndExplain(Argument value, MatchResultListener* listener) const {
        return impl_->MatchAndExplain(value, listener);
    }
    bool Matches(Argument value) const {
        detail::DiscardingListener listener;
        return impl_->MatchAndExplain(value, &listener);
    }
    void DescribeTo(std::ostream* os) const { impl_->DescribeTo(os); }
    void DescribeNegationTo(std::ostream* os) const { impl_->DescribeNegationTo(os); }
    //! Writes why `value` matches or not.
    void ExplainMatchResult(Argument value, std::ostream* os) const {
        MatchResultListener listener(os);
        impl_->MatchAndExplain(value, &listener);
    }

    //! The shared implementation (for matchers of the same argument type).
    const std::shared_ptr<const MatcherInterface<Argument>>& interface() const { return impl_; }
    explicit Matcher(std::shared_ptr<const MatcherInterface<Argument>> impl)
        : impl_(std::move(impl)) {}

  private:
    std::shared_ptr<const MatcherInterface<Argument>> impl_;
};

//! Makes a Matcher<T> that owns `impl`.
template <typename T>
Matcher<T> MakeMatcher(const MatcherInterface<T>* impl) {
    return Matcher<T>(impl);
}

//! A matcher class from an implementation that has a MatchAndExplain
//! template (taking a listener), DescribeTo and DescribeNegationTo: it
//! converts to Matcher<T> for any T its MatchAndExplain accepts.
template <typename Impl>
class PolymorphicMatcher {
  public:
    using is_gtest_matcher = void;
    explicit PolymorphicMatcher(const Impl& impl) : impl_(impl) {}
    Impl& mutable_impl() { return impl_; }
    const Impl& impl() const { return impl_; }

    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        return impl_.MatchAndExplain(value, listener);
    }
    void DescribeTo(std::ostream* os) const { impl_.DescribeTo(os); }
    void DescribeNegationTo(std::ostream* os) const { impl_.DescribeNegationTo(os); }

  private:
    Impl impl_;
};

template <typename Impl>
PolymorphicMatcher<Impl> MakePolymorphicMatcher(const Impl& impl) {
    return PolymorphicMatcher<Impl>(impl);
}

namespace detail {

template <typename T, typename M>
Matcher<T> cast_matcher(const M& matcher, matcher_kind_object) {
    using Argument = typename Matcher<T>::Argument;
    using InnerArgument = typename M::Argument;
    return Matcher<T>(std::shared_ptr<const MatcherInterface<Argument>>(
        std::make_shared<ConvertingInterface<Argument, InnerArgument>>(matcher.interface())));
}
template <typename T, typename M>
Matcher<T> cast_matcher(const M& matcher, matcher_kind_same_object) {
    return Matcher<T>(matcher.interface());
}
template <typename T, typename M>
Matcher<T> cast_matcher(const M& matcher, matcher_kind_class) {
    return Matcher<T>(matcher);
}
template <typename T, typename M>
Matcher<T> cast_matcher(const M& value, matcher_kind_value) {
    return Matcher<T>(EqMatcher<typename std::decay<const M>::type>(value));
}

}  // namespace detail

//! `matcher` as a Matcher<T>: a matcher of another type converts the value
//! to its own; a plain value matches what equals it.
template <typename T, typename M>
Matcher<T> MatcherCast(const M& matcher) {
    return detail::cast_matcher<T>(matcher, detail::matcher_kind_of<M, T>());
}

//! The same as MatcherCast.
template <typename T, typename M>
Matcher<T> SafeMatcherCast(const M& matcher) {
    return MatcherCast<T>(matcher);
}

//! What `matcher` (as a matcher of T) or its negation says.
template <typename T, typename M>
std::string DescribeMatcher(const M& matcher, bool negation = false) {
    std::ostringstream text;
    const Matcher<T> typed = MatcherCast<T>(matcher);
    if (negation)
        typed.DescribeNegationTo(&text);
    else
        typed.DescribeTo(&text);
    return text.str();
}

//! Whether `value` matches `matcher`; the listener is told why.
template <typename T, typename M>
bool ExplainMatchResult(const M& matcher, const T& value, MatchResultListener* listener) {
    return MatcherCast<const T&>(matcher).MatchAndExplain(value, listener);
}

//! Whether `value` matches `matcher`.
template <typename T, typename M>
bool Value(const T& value, const M& matcher) {
    return MatcherCast<const T&>(matcher).Matches(value);
}

namespace detail {

template <typename M>
class MatchesPredicate {
  public:
    explicit MatchesPredicate(M matcher) : matcher_(std::move(matcher)) {}
    template <typename T>
    bool operator()(const T& value) const {
        return Value(value, matcher_);
    }

  private:
    M matcher_;
};

}  // namespace detail

//! A predicate: `Matches(m)(value)` is whether value matches m.
template <typename M>
detail::MatchesPredicate<M> Matches(M matcher) {
    return detail::MatchesPredicate<M>(std::move(matcher));
}

}  // namespace testing
