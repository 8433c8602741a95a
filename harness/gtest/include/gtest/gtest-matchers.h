// Matchers are not part of the compatibility layer.
#pragma once

#error "gtest/gtest-matchers.h: matchers (EXPECT_THAT) are not provided by qor::gtest"
