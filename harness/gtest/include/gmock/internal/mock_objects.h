// Mock objects as a whole: NiceMock (uninteresting calls pass silently),
// NaggyMock (they warn: the default), StrictMock (they fail the test), and
// testing::Mock, which verifies a mock's expectations before its end.
#pragma once

#include <utility>

#include "gmock/internal/mock_function.h"

namespace testing {
namespace detail {

//! Sets how uninteresting calls of the mock at `object` are treated.
void set_strictness(const void* object, Strictness strictness);

template <typename M, Strictness strictness>
class StrictnessAdaptor : public M {
  public:
    StrictnessAdaptor() { set_strictness(static_cast<const M*>(this), strictness); }
    template <typename A, typename... More>
    explicit StrictnessAdaptor(A&& first, More&&... more)
        : M(std::forward<A>(first), std::forward<More>(more)...) {
        set_strictness(static_cast<const M*>(this), strictness);
    }
    ~StrictnessAdaptor() { set_strictness(static_cast<const M*>(this), Strictness::naggy); }
    StrictnessAdaptor(const StrictnessAdaptor&) = delete;
    StrictnessAdaptor& operator=(const StrictnessAdaptor&) = delete;
};

}  // namespace detail

template <typename M>
class NiceMock : public detail::StrictnessAdaptor<M, detail::Strictness::nice> {
  public:
    using detail::StrictnessAdaptor<M, detail::Strictness::nice>::StrictnessAdaptor;
};
template <typename M>
class NaggyMock : public detail::StrictnessAdaptor<M, detail::Strictness::naggy> {
  public:
    using detail::StrictnessAdaptor<M, detail::Strictness::naggy>::StrictnessAdaptor;
};
template <typename M>
class StrictMock : public detail::StrictnessAdaptor<M, detail::Strictness::strict> {
  public:
    using detail::StrictnessAdaptor<M, detail::Strictness::strict>::StrictnessAdaptor;
};

class Mock {
  public:
    //! Reports the mock's unsatisfied expectations and forgets them all;
    //! whether every one was satisfied.
    static bool VerifyAndClearExpectations(void* mock);
    //! The same, and forgets the ON_CALL default actions too.
    static bool VerifyAndClear(void* mock);
    //! The mock may outlive the program without being reported.
    static void AllowLeak(const void* mock);
};

//! `object` as const, to set expectations on the const overload of a method.
template <typename T>
const T& Const(const T& object) {
    return object;
}

}  // namespace testing
