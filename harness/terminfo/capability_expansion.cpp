/*
 * Expands a parameterized terminal capability into the bytes to send, by running its % operations
 * on a stack of 32-bit numbers. The main loop copies plain bytes to the output and hands the byte
 * after each % to operation(), whose helpers take any further bytes they need from the same input,
 * so the read position is shared by all of them. A fault ends the expansion and replaces the
 * output, whereas a capability that ends in the middle of an operation gives what was written so
 * far. Parameters, variables and stack belong to one expansion and do not carry over to the next.
 */
#include "terminfo/capability_expansion.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace qor {
namespace {

//! No fault, or the error that ends the expansion.
using Fault = std::optional<ExpansionError>;

Fault fail(std::string text) {
    return ExpansionError{std::move(text)};
}

// %p takes a single digit from 1 to 9, so no further parameter could be named.
constexpr std::size_t parameter_count = 9;
// Widths and precisions stay below this, so no conversion writes more than
// about 64 KiB whatever the capability asks for.
constexpr std::size_t format_size_limit = 65535;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

//! The byte as the character of the same code point (Latin-1), in UTF-8.
std::string byte_as_text(char byte) {
    // Unsigned, as a plain char may be negative from 0x80 up and would then pass the test below.
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80)
        return std::string(1, byte);
    // The top two bits go in the first byte and the low six in the second: 0xe9 gives 0xc3 0xa9.
    return {static_cast<char>(0xc0 | code >> 6), static_cast<char>(0x80 | (code & 0x3f))};
}

// What stands between % and the conversion letter. The defaults are those of a bare %d: no flags,
// no padding, and a precision of 0 that still leaves one digit for zero.
struct FormatSpec {
    bool alternate = false;  // '#'
    bool left = false;       // '-'
    bool sign = false;       // '+'
    bool space = false;      // ' '
    std::size_t width = 0;
    std::size_t precision = 0;
};

// The size is a minimum: longer digits are kept whole.
std::string zero_padded(std::string digits, std::size_t size) {
    if (digits.size() < size)
        digits.insert(0, size - digits.size(), '0');
    return digits;
}

std::string in_base(std::uint32_t value, std::uint32_t base, bool upper_case) {
    const char* digit_chars = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    // The body runs once even for zero, which gives "0" and not an empty string. For 26 in base 16
    // it puts down "a", then "1" before it.
    do {
        digits.insert(digits.begin(), digit_chars[value % base]);
        value /= base;
    } while (value != 0);
    return digits;
}

// With precision 3, 5 becomes "005" and -5 becomes "-005", but under '+' they become "+05" and
// "-05".
std::string decimal(std::int32_t value, const FormatSpec& format) {
    // Negated in 64 bits, because the positive of -2147483648 does not fit in 32.
    const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -static_cast<std::int64_t>(value)
                                                                : static_cast<std::int64_t>(value));
    const std::string digits = in_base(magnitude, 10, false);
    // With '+' the sign counts against the precision; a lone minus does not.
    if (format.sign) {
        return (value < 0 ? "-" : "+") +
               zero_padded(digits, format.precision > 0 ? format.precision - 1 : 0);
    }
    if (value < 0)
        return "-" + zero_padded(digits, format.precision);
    // The blank stands where a minus would; '+' has already returned above and so wins over it.
    return (format.space ? " " : "") + zero_padded(digits, format.precision);
}

// Precision is applied first, then the prefix, then the width, so signs and prefixes count towards
// the width. Octal and hexadecimal show the two's complement bits: -1 in 'x' is "ffffffff".
std::string formatted(std::int32_t value, char conversion, const FormatSpec& format) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text;
    switch (conversion) {
        case 'd':
            text = decimal(value, format);
            break;
        case 'o':
            // The alternate form's leading "0" counts against the precision.
            text = format.alternate
                       ? "0" + zero_padded(in_base(bits, 8, false),
                                           format.precision > 0 ? format.precision - 1 : 0)
                       : zero_padded(in_base(bits, 8, false), format.precision);
            break;
        default: {
            const bool upper_case = conversion == 'X';
            text = zero_padded(in_base(bits, 16, upper_case), format.precision);
            // Unlike the octal "0", this prefix comes on top of the precision: 255 with '#' and
            // precision 4 is "0x00ff". Zero gets no prefix.
            if (format.alternate && value != 0)
                text.insert(0, upper_case ? "0X" : "0x");
        }
    }
    // Pads with blanks and never cuts: 42 in width 5 is "   42", or "42   " with '-'.
    if (text.size() < format.width) {
        const std::string blanks(format.width - text.size(), ' ');
        text = format.left ? text + blanks : blanks + text;
    }
    return text;
}

// Good for one run, which uses up the input and moves the output out. It keeps a view of the
// capability, whose bytes must stay in place until run() returns.
class Expander {
  public:
    Expander(std::string_view capability, std::span<const std::int32_t> parameters)
        : rest_(capability) {
        // Parameters past the ninth are ignored, and those not given read as 0.
        std::copy_n(parameters.begin(), std::min(parameters.size(), parameter_count),
                    parameters_.begin());
    }

    Expansion run() {
        while (const std::optional<char> byte = next()) {
            if (*byte != '%') {
                out_ += *byte;
                continue;
            }
            const std::optional<char> op = next();
            // A lone % at the very end is dropped without a fault.
            if (!op)
                break;
            if (Fault fault = operation(*op))
                return *fault;
        }
        return std::move(out_);
    }

  private:
    //! The next byte of the capability; nothing at its end, which ends the
    //! expansion with what was written so far.
    std::optional<char> next() {
        if (rest_.empty())
            return std::nullopt;
        const char byte = rest_.front();
        rest_.remove_prefix(1);
        return byte;
    }

    // On an empty stack the caller's value is left as it was.
    Fault pop(std::int32_t& value) {
        if (stack_.empty())
            return fail("stack is empty");
        value = stack_.back();
        stack_.pop_back();
        return std::nullopt;
    }

    // The operation byte has already been taken; rest_ starts just after it. Having no fault does
    // not mean that anything was written or pushed.
    Fault operation(char op) {
        switch (op) {
            case '%':
                out_ += '%';
                return std::nullopt;
            case 'c':
                return write_character();
            case 'p':
                return push_parameter();
            case 'P':
                return set_variable();
            case 'g':
                return get_variable();
            case '\'':
                return character_constant();
            case '{':
                return integer_constant();
            case 'l':
                return string_operation("a non-str was used with %l");
            case 's':
                return string_operation("non-number on stack with %s");
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '^':
            case '|':
            case '=':
            case '<':
            case '>':
            case 'A':
            case 'O':
                return binary(op);
            case '!':
                // Zero and negative numbers count as false, as they do for 'A' and 'O'.
                return unary([](std::int32_t x) { return x > 0 ? 0 : 1; });
            case '~':
                return unary([](std::int32_t x) { return ~x; });
            case 'i':
                // Changes the parameters, not the stack: 4 and 9 are pushed as 5 and 10 by a later
                // %p1 and %p2, while numbers pushed earlier keep their value. Terminals that count
                // rows and columns from 1 need this.
                for (std::size_t i = 0; i < 2; ++i)
                    parameters_[i] = wrapping(parameters_[i], 1, '+');
                return std::nullopt;
            case 'd':
            case 'o':
            case 'x':
            case 'X':
                return convert(op, FormatSpec{});
            // The flags '-' and '+' are missing here because %- and %+ are arithmetic; they need
            // the colon first, as in %:-8d.
            case ':':
            case '#':
            case ' ':
            case '.':
                return formatted_conversion(op);
            // These only mark where a condition starts and ends. They matter to
            // skip_conditional(), which counts them.
            case '?':
            case ';':
                return std::nullopt;
            case 't':
                return then_branch();
            // Reached in normal flow only after a branch has run, so all that is left up to the
            // matching %; is passed over, further %e parts included.
            case 'e':
                skip_conditional(false);
                return std::nullopt;
            default:
                if (is_digit(op))
                    return formatted_conversion(op);
                return fail("unrecognized format option " + byte_as_text(op));
        }
    }

    Fault write_character() {
        std::int32_t value = 0;
        if (Fault fault = pop(value))
            return fault;
        // A zero byte would end the sequence early on many terminals.
        out_ += value == 0 ? '\x80' : static_cast<char>(value & 0xff);
        return std::nullopt;
    }

    Fault push_parameter() {
        const std::optional<char> digit = next();
        if (!digit)
            return std::nullopt;
        if (*digit < '1' || *digit > '9')
            return fail("bad param number");
        // Parameters are numbered from 1 and the array from 0.
        stack_.push_back(parameters_[static_cast<std::size_t>(*digit - '1')]);
        return std::nullopt;
    }

    // Upper and lower case name separate sets of 26, all zero at the start of an expansion. Other
    // bytes give null, which the callers turn into a fault.
    std::int32_t* variable(char name) {
        if (is_upper(name))
            return &static_variables_[static_cast<std::size_t>(name - 'A')];
        if (is_lower(name))
            return &dynamic_variables_[static_cast<std::size_t>(name - 'a')];
        return nullptr;
    }

    Fault set_variable() {
        const std::optional<char> name = next();
        if (!name)
            return std::nullopt;
        std::int32_t* slot = variable(*name);
        if (slot == nullptr)
            return fail("bad variable name in %P");
        // Pops straight into the variable, which keeps its old value when the stack is empty.
        return pop(*slot);
    }

    Fault get_variable() {
        const std::optional<char> name = next();
        if (!name)
            return std::nullopt;
        const std::int32_t* slot = variable(*name);
        if (slot == nullptr)
            return fail("bad variable name in %g");
        stack_.push_back(*slot);
        return std::nullopt;
    }

    Fault character_constant() {
        const std::optional<char> character = next();
        if (!character)
            return std::nullopt;
        // Pushed as 0 to 255, never negative. With parameter 5, %p1%' '%+%c adds 32 and writes the
        // byte 37.
        stack_.push_back(static_cast<unsigned char>(*character));
        const std::optional<char> quote = next();
        // Only a wrong byte is a fault; a capability that ends before the closing quote is let
        // through.
        if (quote && *quote != '\'')
            return fail("malformed character constant");
        return std::nullopt;
    }

    Fault integer_constant() {
        // 64 bits hold the largest accepted value times ten plus a digit, so the check after each
        // digit sees the true number.
        std::int64_t value = 0;
        while (const std::optional<char> c = next()) {
            if (*c == '}') {
                // The check below has kept the value within 32 bits. No digits at all, as in %{},
                // push 0.
                stack_.push_back(static_cast<std::int32_t>(value));
                return std::nullopt;
            }
            // A minus sign is refused too, so a negative number has to be computed, for example by
            // %-.
            if (!is_digit(*c))
                return fail("bad int constant");
            value = value * 10 + (*c - '0');
            if (value > std::numeric_limits<std::int32_t>::max()) {
                return fail("int constant too large");
            }
        }
        return std::nullopt;
    }

    // The stack holds nothing but numbers, so a string operation fails either way: with an empty
    // stack first, else with the given error.
    Fault string_operation(const char* error) {
        std::int32_t ignored = 0;
        if (Fault fault = pop(ignored))
            return fault;
        return fail(error);
    }

    // Goes through unsigned numbers, where overflow wraps; on signed ones it would be undefined.
    // 2147483647 plus 1 gives -2147483648.
    static std::int32_t wrapping(std::int32_t x, std::int32_t y, char op) {
        const auto ux = static_cast<std::uint32_t>(x);
        const auto uy = static_cast<std::uint32_t>(y);
        switch (op) {
            case '+':
                return static_cast<std::int32_t>(ux + uy);
            case '-':
                return static_cast<std::int32_t>(ux - uy);
            default:
                return static_cast<std::int32_t>(ux * uy);
        }
    }

    Fault binary(char op) {
        if (stack_.size() < 2)
            return fail("stack is empty");
        // The number pushed last is the right operand: %p1%p2%- is the first parameter minus the
        // second.
        const std::int32_t y = stack_.back();
        stack_.pop_back();
        const std::int32_t x = stack_.back();
        stack_.pop_back();
        std::int32_t result = 0;
        switch (op) {
            case '+':
            case '-':
            case '*':
                result = wrapping(x, y, op);
                break;
            case '/':
            case 'm':
                if (y == 0)
                    return fail(op == '/' ? "division by zero" : "remainder by zero");
                // The most negative number divided by -1 wraps to itself.
                if (y == -1) {
                    // The remainder by -1 is 0 for any number and is not computed, since % would
                    // overflow for the most negative one just as / does.
                    result = op == '/' ? wrapping(0, x, '-') : 0;
                } else {
                    // Rounds towards zero: -7 and 2 give -3, with remainder -1.
                    result = op == '/' ? x / y : x % y;
                }
                break;
            case '&':
                result = x & y;
                break;
            case '^':
                result = x ^ y;
                break;
            case '|':
                result = x | y;
                break;
            case '=':
                // Comparisons and the logical operations push 1 or 0, ready for %t.
                result = x == y;
                break;
            case '<':
                result = x < y;
                break;
            case '>':
                result = x > y;
                break;
            case 'A':
                result = x > 0 && y > 0;
                break;
            default:
                result = x > 0 || y > 0;
                break;
        }
        stack_.push_back(result);
        return std::nullopt;
    }

    template <typename Operation>
    Fault unary(Operation operation) {
        std::int32_t x = 0;
        if (Fault fault = pop(x))
            return fault;
        stack_.push_back(operation(x));
        return std::nullopt;
    }

    Fault convert(char conversion, const FormatSpec& format) {
        std::int32_t value = 0;
        if (Fault fault = pop(value))
            return fault;
        // Must return before formatted(), whose default case would write the number in
        // hexadecimal. The pop comes first, so an empty stack is reported as that.
        if (conversion == 's')
            return fail("non-number on stack with %s");
        out_ += formatted(value, conversion, format);
        return std::nullopt;
    }

    static Fault add_digit(std::size_t& size, char digit, const char* overflow) {
        size = size * 10 + static_cast<std::size_t>(digit - '0');
        // Tested after each digit, so the size cannot grow until it wraps. 65534 is the largest
        // accepted.
        if (size >= format_size_limit)
            return fail(overflow);
        return std::nullopt;
    }

    //! %[:flags][width][.precision]conversion, entered after its first character.
    Fault formatted_conversion(char first) {
        // The parts can only move forward: a flag after a width digit, or a second '.', is a
        // fault.
        enum class Part { flags, width, precision };
        FormatSpec format;
        Part part = Part::flags;
        std::optional<char> c = first;
        // The colon only opens the flags and has no meaning of its own; a second one is a fault.
        if (first == ':')
            c = next();
        for (; c; c = next()) {
            switch (*c) {
                case 'd':
                case 'o':
                case 'x':
                case 'X':
                case 's':
                    // For %:-8.3d the loop has by now set left, width 8 and precision 3, so 42 is
                    // written as "042" and five blanks.
                    return convert(*c, format);
                default:
                    break;
            }
            Fault fault;
            if (*c == '.' && part != Part::precision) {
                part = Part::precision;
            } else if (is_digit(*c) && part != Part::precision) {
                part = Part::width;
                fault = add_digit(format.width, *c, "format width overflow");
            } else if (is_digit(*c)) {
                fault = add_digit(format.precision, *c, "format precision overflow");
            } else if (part == Part::flags && *c == '#') {
                format.alternate = true;
            } else if (part == Part::flags && *c == '-') {
                format.left = true;
            } else if (part == Part::flags && *c == '+') {
                format.sign = true;
            } else if (part == Part::flags && *c == ' ') {
                format.space = true;
            } else {
                fault = fail("invalid format specifier");
            }
            if (fault)
                return fault;
        }
        // The capability ended before a conversion letter: nothing is popped or written.
        return std::nullopt;
    }

    Fault then_branch() {
        std::int32_t condition = 0;
        if (Fault fault = pop(condition))
            return fault;
        // When the condition is not zero the main loop simply goes on into the branch, whose %e
        // later skips the other one. For %?%p1%ta%eb%; a parameter of 1 writes "a" and 0 writes
        // "b".
        if (condition == 0)
            skip_conditional(true);
        return std::nullopt;
    }

    //! Skips to just after the %; that closes the current condition, or (for a
    //! false %t) after its %e, passing over nested %? ... %; pairs.
    void skip_conditional(bool stop_at_else) {
        std::size_t depth = 0;
        while (const std::optional<char> c = next()) {
            if (*c != '%')
                continue;
            // Taken as a pair, so that the second byte of %% is not read as the start of another
            // operation.
            const std::optional<char> op = next();
            if (!op)
                return;
            if (*op == '?') {
                ++depth;
            } else if (*op == ';') {
                // Ends the skip in both modes, so a false %t without a %e continues after its %;.
                if (depth == 0)
                    return;
                --depth;
            } else if (*op == 'e' && stop_at_else && depth == 0) {
                // At a greater depth the %e belongs to a nested condition and is passed over.
                return;
            }
        }
    }

    std::string_view rest_;
    std::array<std::int32_t, parameter_count> parameters_{};
    std::array<std::int32_t, 26> static_variables_{};
    std::array<std::int32_t, 26> dynamic_variables_{};
    std::vector<std::int32_t> stack_;
    std::string out_;
};

}  // namespace

// Each call gets an Expander of its own, so calls share no state, and the result keeps no view of
// the arguments.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters) {
    return Expander(capability, parameters).run();
}

}  // namespace qor
