#include "core/page_size.hpp"

#include <unistd.h>

namespace qor {

std::size_t page_size() {
    // Linux always knows its page size; the fallback is its smallest one.
    static const std::size_t size = [] {
        const long reported = ::sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
    }();
    return size;
}

std::size_t whole_pages(std::size_t size) {
    const std::size_t page = page_size();
    return (size + page - 1) / page * page;
}

}  // namespace qor
