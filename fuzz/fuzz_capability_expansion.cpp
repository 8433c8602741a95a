// Expands arbitrary capability strings: the first 36 bytes give nine
// parameters, the rest is the capability. Every input must expand or fail
// with an error text, and the output must stay in proportion to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <variant>

#include "terminfo/capability_expansion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t parameters[9] = {};
    const std::size_t parameter_bytes = size < sizeof parameters ? size : sizeof parameters;
    std::memcpy(parameters, data, parameter_bytes);
    const std::string_view capability(reinterpret_cast<const char*>(data) + parameter_bytes,
                                      size - parameter_bytes);

    const qor::Expansion expansion = qor::expand_capability(capability, parameters);

    if (const auto* bytes = std::get_if<std::string>(&expansion)) {
        // No conversion writes more than 65,535 bytes.
        if (bytes->size() > (capability.size() + 1) * 65535)
            std::abort();
    } else if (std::get<qor::ExpansionError>(expansion).text.empty()) {
        std::abort();
    }
    return 0;
}
