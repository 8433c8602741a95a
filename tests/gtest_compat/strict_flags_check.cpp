// Stops the build of a strictly built proof program whose flags did not
// reach its sources as the target set them: linking the layer must leave the
// consumer's C++ standard (QOR_GTEST_COMPAT_CPLUSPLUS), and RTTI and
// exceptions off.
#include "gtest/gtest.h"

#if __cplusplus != QOR_GTEST_COMPAT_CPLUSPLUS
#error "the program's C++ standard is not the one its target asks for"
#endif
#if defined(__GXX_RTTI) || defined(__cpp_rtti)
#error "the program is built with RTTI although its target turns it off"
#endif
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#error "the program is built with exceptions although its target turns them off"
#endif
