#include "report/terminal_handle.hpp"

#include <variant>

#include "report/capability_expansion.hpp"

namespace qor {
namespace {

std::uint32_t colour_count_of(const TerminalDescription& description) {
    const auto colours = description.numbers.find("colors");
    if (colours == description.numbers.end() || !description.strings.contains("setaf") ||
        !description.strings.contains("setab")) {
        return 0;
    }
    return colours->second;
}

}  // namespace

TerminalHandle::TerminalHandle(TerminalDescription description, int fd)
    : description_(std::move(description)),
      colour_count_(colour_count_of(description_)),
      held_(fd) {}

IoStatus TerminalHandle::write_all(std::string_view bytes) {
    held_.add(bytes);
    return {};
}

IoStatus TerminalHandle::flush() {
    return held_.flush();
}

IoResult<bool> TerminalHandle::set_foreground(Colour colour) {
    auto number = static_cast<std::int32_t>(colour);
    const auto fits = [this](std::int32_t n) {
        return n >= 0 && static_cast<std::uint32_t>(n) < colour_count_;
    };
    if (number >= 8 && number <= 15 && !fits(number))
        number -= 8;
    if (!fits(number))
        return false;
    const auto setaf = description_.strings.find("setaf");
    if (setaf == description_.strings.end())
        return false;
    const std::int32_t parameters[] = {number};
    return write_capability(setaf->second, parameters);
}

IoResult<bool> TerminalHandle::reset_colour() {
    for (const char* name : {"sgr0", "sgr", "op"}) {
        const auto reset = description_.strings.find(name);
        if (reset != description_.strings.end())
            return write_capability(reset->second, {});
    }
    return false;
}

IoResult<bool> TerminalHandle::write_capability(std::string_view capability,
                                                std::span<const std::int32_t> parameters) {
    Expansion expansion = expand_capability(capability, parameters);
    if (const auto* error = std::get_if<ExpansionError>(&expansion)) {
        return IoError::custom("InvalidData", error->text);
    }
    held_.add(std::get<std::string>(expansion));
    return true;
}

}  // namespace qor
