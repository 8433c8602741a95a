// The matchers: EXPECT_THAT and ASSERT_THAT, Matcher<T> and the interfaces
// to write matchers, MATCHER and its parameterized forms, and the matchers
// provided.
#pragma once

#include "gmock/internal/comparison_matchers.h"
#include "gmock/internal/composite_matchers.h"
#include "gmock/internal/container_matchers.h"
#include "gmock/internal/floating_matchers.h"
#include "gmock/internal/match_assertion.h"
#include "gmock/internal/matcher_core.h"
#include "gmock/internal/matcher_macros.h"
#include "gmock/internal/member_matchers.h"
#include "gmock/internal/pointwise_matcher.h"
#include "gmock/internal/string_matchers.h"
#include "gmock/internal/unordered_matchers.h"
#include "gmock/internal/variant_matcher.h"
