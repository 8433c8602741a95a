// Scanning the words of the command line into options and free arguments.
#pragma once

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/option_table.hpp"

namespace qor {

//! The options and free arguments of a command line, before any value is examined.
class ScannedWords {
  public:
    //! Records one occurrence of `id`; flags record an empty value.
    void add(OptionId id, std::string value);
    void add_free_argument(std::string word) { free_arguments_.push_back(std::move(word)); }

    bool has(OptionId id) const { return !values(id).empty(); }
    //! The value of each occurrence of `id`, in command-line order.
    const std::vector<std::string>& values(OptionId id) const {
        return occurrences_[static_cast<std::size_t>(id)];
    }
    //! The value of the first occurrence of a value option, or nullptr when absent.
    const std::string* value(OptionId id) const;
    const std::vector<std::string>& free_arguments() const { return free_arguments_; }

  private:
    std::array<std::vector<std::string>, option_count> occurrences_;
    std::vector<std::string> free_arguments_;
};

//! Scans `words` (the arguments after the program name). Fails with the first
//! unknown option, missing value or unexpected value, then with the first
//! option in table order (other than a repeatable one) given more than once.
std::variant<ScannedWords, CommandLineError> scan_words(std::span<const std::string> words);

}  // namespace qor
