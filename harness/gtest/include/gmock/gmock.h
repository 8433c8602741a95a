// What a test file that includes gmock/gmock.h gets: everything of
// gtest/gtest.h and the matchers (gmock-matchers.h). Mock objects are not
// provided; their macros and classes fail to compile with a message naming
// them (internal/mock_refusals.h).
#pragma once

#include "gmock/gmock-matchers.h"
#include "gmock/internal/mock_refusals.h"
#include "gtest/gtest.h"
