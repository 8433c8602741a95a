// Mocks and matchers are not part of the compatibility layer.
#pragma once

#error "gmock/gmock.h: mocks and matchers (gMock, EXPECT_THAT, MOCK_METHOD) are not provided by qor::gtest; only gtest/gtest.h is"
