// What a test file that includes gmock/gmock.h gets: everything of
// gtest/gtest.h, the matchers (gmock-matchers.h) and mock objects:
// MOCK_METHOD, EXPECT_CALL, ON_CALL, the actions, cardinalities and
// sequences, NiceMock / NaggyMock / StrictMock.
#pragma once

#include "gmock/gmock-matchers.h"
#include "gmock/internal/mock_actions.h"
#include "gmock/internal/mock_macros.h"
#include "gmock/internal/mock_objects.h"
#include "gtest/gtest.h"
