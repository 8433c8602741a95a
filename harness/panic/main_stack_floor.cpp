#include "panic/main_stack_floor.hpp"

#include <sys/auxv.h>
#include <sys/resource.h>

#include <cstring>

#include "core/page_size.hpp"

namespace qor {
namespace {

// The top of the main thread's stack. On exec the kernel copies the
// executable's file name first, right below a null pointer at the very top
// of the stack mapping, whose end is page-aligned; the auxiliary vector
// points at that name. So the page boundary above the name is the top.
std::optional<std::uintptr_t> main_stack_top(std::uintptr_t page) {
    const auto* file_name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (file_name == nullptr)
        return std::nullopt;
    const auto name_end = reinterpret_cast<std::uintptr_t>(file_name) + std::strlen(file_name) + 1;
    return (name_end + page - 1) / page * page;
}

}  // namespace

IoResult<std::optional<std::uintptr_t>> main_stack_floor() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0)
        return IoError::last_os_error();
    const std::uintptr_t page = page_size();
    const std::optional<std::uintptr_t> top = main_stack_top(page);
    if (!top || limit.rlim_cur == RLIM_INFINITY)
        return std::optional<std::uintptr_t>();
    const std::uintptr_t size = limit.rlim_cur / page * page;
    if (size >= *top)
        return std::optional<std::uintptr_t>();
    return std::optional(*top - size);
}

}  // namespace qor
