// What a mocked function returns when no action says otherwise:
// DefaultValue<T> when one is set, else a value-initialized T (0, false,
// nullptr, an empty string, ...).
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "qor/source_location.hpp"

namespace testing {

//! The value mocked functions returning T return by default. Set by a test
//! for the whole program, as a static of T's own: the setting is program-wide
//! by its purpose.
template <typename T>
class DefaultValue {
  public:
    static void Set(T value) { stored() = std::make_shared<T>(std::move(value)); }
    static void Clear() { stored().reset(); }
    static bool IsSet() { return stored() != nullptr; }
    static bool Exists() { return IsSet() || std::is_default_constructible<T>::value; }
    static T Get() { return *stored(); }

  private:
    static std::shared_ptr<T>& stored() {
        static std::shared_ptr<T> value;
        return value;
    }
};

//! The referenced object mocked functions returning T& return by default.
template <typename T>
class DefaultValue<T&> {
  public:
    static void Set(T& value) { stored() = &value; }
    static void Clear() { stored() = nullptr; }
    static bool IsSet() { return stored() != nullptr; }
    static bool Exists() { return IsSet(); }
    static T& Get() { return *stored(); }

  private:
    static T*& stored() {
        static T* value = nullptr;
        return value;
    }
};

template <>
class DefaultValue<void> {
  public:
    static bool Exists() { return true; }
    static void Get() {}
};

namespace detail {

//! Ends the program: a mocked function has no value to return.
[[noreturn]] void no_default_value(const char* type, const qor::SourceLocation& where);

template <typename T>
T default_value_or_end(std::true_type, const qor::SourceLocation&) {
    return T();
}
template <typename T>
T default_value_or_end(std::false_type, const qor::SourceLocation& where) {
    no_default_value("a type that is not default-constructible", where);
}

//! The value a mocked function returns without an action.
template <typename T>
struct default_return {
    static T get(const qor::SourceLocation& where) {
        if (DefaultValue<T>::IsSet())
            return DefaultValue<T>::Get();
        return default_value_or_end<T>(std::is_default_constructible<T>(), where);
    }
};
template <typename T>
struct default_return<T&> {
    static T& get(const qor::SourceLocation& where) {
        if (!DefaultValue<T&>::IsSet())
            no_default_value("a reference", where);
        return DefaultValue<T&>::Get();
    }
};
template <>
struct default_return<void> {
    static void get(const qor::SourceLocation&) {}
};

}  // namespace detail
}  // namespace testing
