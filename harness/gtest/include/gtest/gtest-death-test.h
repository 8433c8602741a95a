// A part of the testing API that gtest/gtest.h declares as a whole here.
#pragma once

#include "gtest/gtest.h"
