// Fixtures: set-up and tear-down around each test, and objects shared by the
// tests of a run.
//
//   struct CardFixture : qor::Fixture {
//       TileGrid grid{4, 368};                      // set-up: the constructor
//       ~CardFixture() { QOR_CHECK(grid.valid()); }  // tear-down: the destructor
//   };
//
//   QOR_FIXTURE_TEST(CardFixture, grid_is_full) { QOR_CHECK_EQ(grid.tile_count(), 1472u); }
//
// A fixture test builds a fresh fixture object on the test's own thread
// before its body and destroys it after, also after a body that failed. The
// body is a member function of a class derived from the fixture, so it uses
// the fixture's members by name. A panic in the constructor fails the test
// without running the body; a panic in the destructor fails a test whose body
// passed; after a failed body, the body's panic is the test's, the
// destructor's is reported in the test's output too, and the test fails even
// when it expects the body's panic. Attributes follow the
// name as in QOR_TEST; the test is named like a QOR_TEST of that name.
//
// A destructor that may panic (a check in tear-down) must let the panic pass:
// derive the fixture from qor::Fixture, whose destructor allows it, or
// declare the destructor noexcept(false). Otherwise C++ ends the process at
// such a panic, as at any panic through a noexcept function.
//
// What the tests of a run share (a connection, a large table built once) is a
// qor::shared<T>(): built on first use, once, whichever tests ask at the same
// time, and destroyed at the end of the run.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "qor/check.hpp"
#include "qor/source_location.hpp"
#include "qor/test.hpp"

namespace qor {

//! A base for fixtures whose tear-down may panic: its destructor lets a panic
//! pass, so a fixture derived from it does too without saying so.
struct Fixture {
    Fixture() = default;
    Fixture(const Fixture&) = default;
    Fixture& operator=(const Fixture&) = default;
    ~Fixture() noexcept(false) = default;
};

namespace detail {

//! Builds a `Test` from `arguments` (the fixture's set-up), calls `run` on it,
//! then destroys it (the tear-down) whether or not `run` returned. The first
//! failure, in that order, leaves this function. A tear-down that fails after
//! a failed `run` has reported itself, and is recorded as a failed
//! expectation too, so the test fails even when it expects the body's panic.
//! A thread's cancellation passes straight through, the unwinding destroying
//! the fixture.
//! (Cancellation unwinds with an exception that has no C++ object: the
//! handler that only rethrows it binds a reference to nothing, which the
//! undefined-behaviour sanitizer's null check would report.)
template <class Test, class Run, class... Arguments>
__attribute__((no_sanitize("null"))) void run_in_fixture(Run run, const Arguments&... arguments) {
    Test* test = new Test(arguments...);
    std::exception_ptr body_failure;
    try {
        run(*test);
    } catch (abi::__forced_unwind&) {
        delete test;
        throw;
    } catch (...) {
        body_failure = std::current_exception();
    }
    // Destroyed outside any handler, so that a panic in the destructor is an
    // ordinary panic rather than one during another's clean-up.
    if (body_failure) {
        bool tear_down_failed = false;
        try {
            delete test;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // Reported when it was raised; the body's failure is the test's.
            tear_down_failed = true;
        }
        // Counted, so that a test expecting the body's panic still fails.
        QOR_EXPECT(!tear_down_failed, "the fixture's tear-down failed after the body had failed");
        std::rethrow_exception(body_failure);
    }
    delete test;
}

//! The one `T` of a run behind qor::shared<T>: built under the lock by the
//! first caller, destroyed by an action at the end of the run.
template <class T>
class SharedObject {
  public:
    T& get() {
        const std::scoped_lock lock(mutex_);
        if (object_ == nullptr) {
            // A constructor that panics leaves nothing built; the next caller tries again.
            object_ = new T();
            at_run_end([this] { destroy(); });
        }
        return *object_;
    }

  private:
    void destroy() {
        T* object = nullptr;
        {
            const std::scoped_lock lock(mutex_);
            std::swap(object, object_);
        }
        delete object;
    }

    std::mutex mutex_;
    T* object_ = nullptr;
};

}  // namespace detail

//! The run's one object of type `T`, built with `T()` by the first test that
//! asks (callers asking meanwhile, on other threads, wait for it) and
//! destroyed on the main thread once the run's report is written (a panic
//! there gives the run status 101). A constructor that panics fails the test
//! that asked; the next test to ask tries again. Shared by every test of the
//! run, so what tests do with it must be safe under parallel runs. Give two
//! groups of tests different types to keep their objects apart.
template <class T>
T& shared() {
    // One per type and per run, reached from any test thread: this is the
    // state the tests share on purpose.
    static detail::SharedObject<T> object;
    return object.get();
}

}  // namespace qor

// The test is a class derived from the fixture, `fixture_test`, in the test's
// own namespace (see QOR_TEST); its body is the member function `qor_body`.
// The name starts after "QOR_FIXTURE_TEST(", the fixture and ", ".
// clang-format off
#define QOR_FIXTURE_TEST(fixture, name, ...)                                     \
    namespace qor_test_##name {                                                  \
    struct fixture_test : fixture {                                              \
        void qor_body();                                                         \
    };                                                                           \
    static void body() {                                                         \
        ::qor::detail::run_in_fixture<fixture_test>(                             \
            [](fixture_test& test) { test.qor_body(); });                        \
    }                                                                            \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::Registration registration{                       \
        #name, sizeof("QOR_FIXTURE_TEST(" #fixture ", ") - 1, "qor_test_" #name, \
        scope_probe(), &body, ::qor::SourceLocation::current(),                  \
        QOR_DETAIL_SOURCE_ROOT, ::qor::TestAttributes{__VA_ARGS__}};             \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    void qor_test_##name::fixture_test::qor_body()
// clang-format on
