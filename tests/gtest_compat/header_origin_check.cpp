// Stops the build of a proof program that sees the wrong gtest/gtest.h: the
// compatibility build must get the layer's header, the reference build the
// installed library's.
#include "gtest/gtest.h"

#if defined(QOR_GTEST_COMPAT_EXPECTED) && !defined(QOR_GTEST_COMPAT_LAYER)
#error "the compatibility build sees the installed GoogleTest's gtest/gtest.h"
#endif
#if !defined(QOR_GTEST_COMPAT_EXPECTED) && defined(QOR_GTEST_COMPAT_LAYER)
#error "the reference build sees the compatibility layer's gtest/gtest.h"
#endif
