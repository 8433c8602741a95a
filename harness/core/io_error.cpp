/*
 * Turns an errno value, or a kind and message chosen by the harness, into the one-line text that
 * reports show for a failed operation. An error is either an Os error, whose kind and message are
 * looked up from its code when asked for, or a Custom one that carries both as strings. The is_os_
 * flag decides which fields count.
 */
#include "core/io_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/quoted_text.hpp"
#include "qor/os_error.hpp"

namespace qor {
namespace {

struct KindEntry {
    int code;
    std::string_view name;
};

// Keyed by Linux errno numbers; two codes may share a name, as 1 and 13 do.
constexpr KindEntry kind_table[] = {
    {1, "PermissionDenied"},    {2, "NotFound"},
    {4, "Interrupted"},         {7, "ArgumentListTooLong"},
    {11, "WouldBlock"},         {12, "OutOfMemory"},
    {13, "PermissionDenied"},   {16, "ResourceBusy"},
    {17, "AlreadyExists"},      {18, "CrossesDevices"},
    {20, "NotADirectory"},      {21, "IsADirectory"},
    {22, "InvalidInput"},       {26, "ExecutableFileBusy"},
    {27, "FileTooLarge"},       {28, "StorageFull"},
    {29, "NotSeekable"},        {30, "ReadOnlyFilesystem"},
    {31, "TooManyLinks"},       {32, "BrokenPipe"},
    {35, "Deadlock"},           {36, "InvalidFilename"},
    {38, "Unsupported"},        {39, "DirectoryNotEmpty"},
    {40, "FilesystemLoop"},     {95, "Unsupported"},
    {98, "AddrInUse"},          {99, "AddrNotAvailable"},
    {100, "NetworkDown"},       {101, "NetworkUnreachable"},
    {103, "ConnectionAborted"}, {104, "ConnectionReset"},
    {107, "NotConnected"},      {110, "TimedOut"},
    {111, "ConnectionRefused"}, {113, "HostUnreachable"},
    {115, "InProgress"},        {116, "StaleNetworkFileHandle"},
    {122, "QuotaExceeded"},
};

}  // namespace

std::string os_error_text(int code) {
    // The thread-safe GNU form.
    char buffer[256];
    // The GNU form may return a static string and leave the buffer untouched, so only the returned
    // pointer is used.
    return ::strerror_r(code, buffer, sizeof buffer);
}

std::string describe_os_error(int code) {
    return IoError::os(code).describe();
}

std::string_view error_kind_name(int os_code) {
    for (const KindEntry& entry : kind_table) {
        if (entry.code == os_code)
            return entry.name;
    }
    // Code 5, for example, has no entry and ends here.
    return "Uncategorized";
}

IoError::IoError(int code) : code_(code) {}

IoError IoError::last_os_error() {
    // Call it right after the failure, before another call can overwrite errno.
    return IoError(errno);
}

IoError IoError::custom(std::string kind, std::string message) {
    IoError error(0);
    error.is_os_ = false;
    error.kind_ = std::move(kind);
    error.message_ = std::move(message);
    return error;
}

std::string_view IoError::kind() const {
    // For a Custom error the view points into this object and must not outlive it.
    return is_os_ ? error_kind_name(code_) : kind_;
}

std::string IoError::describe() const {
    if (is_os_) {
        // Doubled braces print as single ones: code 2 starts "Os { code: 2, kind: NotFound".
        return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code_, kind(),
                           quoted_text(os_error_text(code_)));
    }
    return fmt::format("Custom {{ kind: {}, error: {} }}", kind_, quoted_text(message_));
}

}  // namespace qor
