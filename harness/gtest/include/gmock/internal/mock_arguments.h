// The arguments of a mocked call: matched against an expectation's
// matchers (with texts for the ones that do not match), and printed as the
// call in failures ("Put(2, @0x7ffd... \"b\")").
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gmock/internal/matcher_core.h"
#include "gtest/gtest.h"

namespace testing {
namespace detail {

template <typename... Args>
using matcher_tuple = std::tuple<Matcher<Args>...>;

//! The arguments as .With() sees them.
template <typename... Args>
using argument_tuple = std::tuple<const bare_t<Args>&...>;

//! An argument passed by reference prints with its address.
template <typename Arg>
std::string printed_argument(const bare_t<Arg>& value, std::true_type) {
    std::ostringstream address;
    address << static_cast<const void*>(&value);
    return "@" + address.str() + " " + PrintToString(value);
}
template <typename Arg>
std::string printed_argument(const bare_t<Arg>& value, std::false_type) {
    return PrintToString(value);
}

template <typename... Args, std::size_t... I>
std::string printed_call(const char* name, const argument_tuple<Args...>& arguments,
                         std::index_sequence<I...>) {
    std::string text = std::string(name) + "(";
    const int ignored[] = {
        0, (text += (I == 0 ? "" : ", ") +
                    printed_argument<Args>(std::get<I>(arguments), std::is_reference<Args>()),
            0)...};
    (void)ignored;
    return text + ")";
}

template <typename... Args, std::size_t... I>
bool all_match(const matcher_tuple<Args...>& matchers, const argument_tuple<Args...>& arguments,
               std::index_sequence<I...>) {
    bool matched = true;
    const int ignored[] = {
        0, (matched = matched && std::get<I>(matchers).Matches(std::get<I>(arguments)), 0)...};
    (void)ignored;
    return matched;
}

std::string argument_mismatch_text(std::size_t index, const std::string& description,
                                   const std::string& actual, const std::string& explanation);

template <typename M, typename Arg>
std::string mismatch_line(std::size_t index, const M& matcher, const Arg& argument) {
    StringMatchResultListener listener;
    if (matcher.MatchAndExplain(argument, &listener))
        return "";
    std::ostringstream description;
    matcher.DescribeTo(&description);
    return argument_mismatch_text(index, description.str(), PrintToString(argument),
                                  listener.str());
}

//! "  Expected arg #0: is equal to 1\n           Actual: 2\n" for each
//! argument that does not match.
template <typename... Args, std::size_t... I>
std::string mismatch_lines(const matcher_tuple<Args...>& matchers,
                           const argument_tuple<Args...>& arguments, std::index_sequence<I...>) {
    std::string text;
    const int ignored[] = {
        0, (text += mismatch_line(I, std::get<I>(matchers), std::get<I>(arguments)), 0)...};
    (void)ignored;
    return text;
}

}  // namespace detail
}  // namespace testing
