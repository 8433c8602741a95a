// FRIEND_TEST: lets a test of the compatibility layer reach a class's private members.
#pragma once

//! Inside a class: makes the test `suite.name` (TEST or TEST_F) a friend.
#define FRIEND_TEST(suite, name) friend class suite##_##name##_Test
