// Feeds arbitrary bytes to the compiled-description reader: any input must be
// read or rejected, and a read description must hold only standard names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminfo/terminfo_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qor::IoResult<qor::TerminalDescription> description = qor::decode_description(bytes);
    if (description.ok()) {
        const qor::TerminalDescription& read = description.value();
        if (read.flags.size() > 44 || read.numbers.size() > 39 || read.strings.size() > 414) {
            std::abort();
        }
    } else if (description.error().kind() != "InvalidData") {
        std::abort();
    }
    return 0;
}
