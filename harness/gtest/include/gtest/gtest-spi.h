// Checks on failures themselves are not part of the compatibility layer.
#pragma once

#error "gtest/gtest-spi.h: EXPECT_FATAL_FAILURE, EXPECT_NONFATAL_FAILURE and the test-part API are not provided by qor::gtest"
