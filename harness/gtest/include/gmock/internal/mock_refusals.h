// Mock objects are not provided: MOCK_METHOD, EXPECT_CALL, ON_CALL and the
// mock class templates stop the build with a message that names them.
#pragma once

namespace testing {
namespace detail {

// The value depends on T, so the compiler can evaluate it only once a T is given. A static_assert
// on a plain false could fail as soon as the header is included, even in tests that use no mocks.
template <typename T>
struct mock_refused {
    static constexpr bool value = false;
};

}  // namespace detail

// The assertion sits in the class body, so it fires when the class is instantiated, as by defining
// a NiceMock<Foo> variable. The macro leaves out the semicolon after the class, and each use
// supplies it.
#define GMOCK_QOR_REFUSED_CLASS_(name)                                                    \
    template <typename T>                                                                 \
    class name {                                                                          \
        static_assert(detail::mock_refused<T>::value,                                     \
                      "testing::" #name " (mock objects) is not provided by qor::gtest"); \
    }

GMOCK_QOR_REFUSED_CLASS_(NiceMock);
GMOCK_QOR_REFUSED_CLASS_(NaggyMock);
GMOCK_QOR_REFUSED_CLASS_(StrictMock);

}  // namespace testing

// No template parameter is involved here, so the build stops wherever the macro is expanded. #name
// takes the argument's spelling unexpanded, which keeps the macro's own name in the message.
#define GMOCK_QOR_REFUSED_(name) \
    static_assert(false, #name " (mock objects) is not provided by qor::gtest")

// The variadic parameter accepts and drops whatever the caller wrote, commas included.
#define MOCK_METHOD(...) GMOCK_QOR_REFUSED_(MOCK_METHOD)
#define EXPECT_CALL(...) GMOCK_QOR_REFUSED_(EXPECT_CALL)
#define ON_CALL(...) GMOCK_QOR_REFUSED_(ON_CALL)
#define MOCK_METHOD0(...) GMOCK_QOR_REFUSED_(MOCK_METHOD0)
#define MOCK_METHOD1(...) GMOCK_QOR_REFUSED_(MOCK_METHOD1)
#define MOCK_METHOD2(...) GMOCK_QOR_REFUSED_(MOCK_METHOD2)
#define MOCK_METHOD3(...) GMOCK_QOR_REFUSED_(MOCK_METHOD3)
#define MOCK_METHOD4(...) GMOCK_QOR_REFUSED_(MOCK_METHOD4)
#define MOCK_METHOD5(...) GMOCK_QOR_REFUSED_(MOCK_METHOD5)
#define MOCK_CONST_METHOD0(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD0)
#define MOCK_CONST_METHOD1(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD1)
#define MOCK_CONST_METHOD2(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD2)
#define MOCK_CONST_METHOD3(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD3)
#define MOCK_CONST_METHOD4(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD4)
#define MOCK_CONST_METHOD5(...) GMOCK_QOR_REFUSED_(MOCK_CONST_METHOD5)
