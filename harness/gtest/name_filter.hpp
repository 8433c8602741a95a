// The test filter of the --gtest_filter flag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing::detail {

//! `POSITIVE[-NEGATIVE]`: each part a ':'-separated list of patterns in which
//! `*` matches any text and `?` any one character. A name passes when it
//! matches a positive pattern (an empty positive part means `*`) and no
//! negative one.
class NameFilter {
  public:
    explicit NameFilter(std::string_view filter);
    //! Whether any of `names` (the spellings of one test) passes.
    bool passes(const std::vector<std::string>& names) const;

  private:
    std::vector<std::string> positive_;
    std::vector<std::string> negative_;
};

//! Whether `pattern` (with `*` and `?`) matches all of `text`.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace testing::detail
