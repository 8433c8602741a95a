#include "panic/backtrace.hpp"

#include <backtrace.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/settings.hpp"
#include "panic/backtrace_markers.hpp"
#include "panic/backtrace_names.hpp"

namespace qor {
namespace {

// Frames 0 to 100: a short backtrace never walks deeper than this.
constexpr std::size_t short_frame_limit = 101;

// A frame that cannot be resolved is shown as "<unknown>"; the reason adds nothing for the user.
void ignore_resolution_error(void* /*data*/, const char* /*message*/, int /*errnum*/) {}

backtrace_state* shared_state() {
    // Created on first use, safe for concurrent use, and never freed (the
    // library offers no way to): it caches the debugging information that
    // every later backtrace reuses.
    static backtrace_state* const state =
        backtrace_create_state(nullptr, 1, ignore_resolution_error, nullptr);
    return state;
}

//! One symbol of a frame; a frame holds one per inlined call plus its own function.
struct FrameSymbol {
    std::string name;  //!< demangled; empty when unknown
    std::string file;  //!< empty when unknown
    int line = 0;
    bool qualified = false;  //!< whether `name` came from a linker (mangled) name
};

int collect_source_symbol(void* data, std::uintptr_t /*pc*/, const char* file, int line,
                          const char* function) {
    auto& symbols = *static_cast<std::vector<FrameSymbol>*>(data);
    const bool mangled = function != nullptr && std::string_view(function).starts_with("_Z");
    symbols.push_back({function ? demangle_symbol(function) : std::string(),
                       file ? std::string(file) : std::string(), line, mangled});
    return 0;
}

void name_from_symbol_table(void* data, std::uintptr_t /*pc*/, const char* symbol_name,
                            std::uintptr_t /*value*/, std::uintptr_t /*size*/) {
    if (symbol_name != nullptr)
        *static_cast<std::string*>(data) = demangle_symbol(symbol_name);
}

// The symbols of the code at `pc`, innermost inlined call first. The
// debugging information names functions of internal linkage and lambdas
// without their scope ("operator()"); the symbol table has their full name,
// for the frame's own function (the last symbol) only.
std::vector<FrameSymbol> resolve(std::uintptr_t pc) {
    std::vector<FrameSymbol> symbols;
    backtrace_state* state = shared_state();
    if (state == nullptr)
        return {FrameSymbol{}};
    backtrace_pcinfo(state, pc, collect_source_symbol, ignore_resolution_error, &symbols);
    if (symbols.empty())
        symbols.emplace_back();
    FrameSymbol& own_function = symbols.back();
    if (!own_function.qualified) {
        std::string table_name;
        backtrace_syminfo(state, pc, name_from_symbol_table, ignore_resolution_error, &table_name);
        if (!table_name.empty())
            own_function.name = std::move(table_name);
    }
    return symbols;
}

// The working directory, or empty when it cannot be read: then paths are
// simply never shortened, which is all a backtrace needs.
std::string working_directory() {
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
}

class BacktracePrinter {
  public:
    //! `start_hidden`: whether a short backtrace hides frames until the end-of-hiding marker.
    BacktracePrinter(ReportDestination& destination, BacktraceMode mode, bool start_hidden = true)
        : destination_(destination),
          short_(mode == BacktraceMode::short_),
          working_directory_(working_directory()),
          hiding_(short_ && start_hidden) {}

    //! Prints the frame at instruction address `ip`; false when the walk must stop.
    bool frame(std::uintptr_t ip, bool ip_before_instruction) {
        if (short_ && ip == 0) {
            if (!hiding_)
                ++next_number_;
        } else {
            // A return address points after the call; look up the call itself.
            const std::uintptr_t lookup = ip_before_instruction || ip == 0 ? ip : ip - 1;
            for (const FrameSymbol& symbol : resolve(lookup)) {
                if (!symbol_entry(symbol, ip))
                    return false;
            }
        }
        ++frames_seen_;
        return !(short_ && frames_seen_ >= short_frame_limit);
    }

    IoStatus write(std::string_view text) {
        status_ = destination_.write(text);
        return status_;
    }

    const IoStatus& status() const { return status_; }

  private:
    bool symbol_entry(const FrameSymbol& symbol, std::uintptr_t ip) {
        if (short_) {
            if (symbol.name.find(end_short_backtrace_marker) != std::string::npos) {
                hiding_ = false;
                return true;
            }
            if (!hiding_ && symbol.name.find(begin_short_backtrace_marker) != std::string::npos) {
                hiding_ = true;
                return true;
            }
            if (hiding_) {
                ++omitted_;
                return true;
            }
        }
        std::string entry;
        if (omitted_ != 0) {
            // Frames hidden above the first shown one are the panic machinery's: not worth a line.
            if (omissions_accounted_) {
                entry += fmt::format("      [... omitted {} frame{} ...]\n", omitted_,
                                     omitted_ > 1 ? "s" : "");
            }
            omissions_accounted_ = true;
            omitted_ = 0;
        }
        entry += fmt::format("{:>4}: ", next_number_++);
        if (!short_)
            entry += fmt::format("{:>#18x} - ", ip);
        if (symbol.name.empty()) {
            entry += "<unknown>";
        } else {
            entry += short_ ? short_symbol_name(symbol.name) : symbol.name;
        }
        entry += '\n';
        if (!symbol.file.empty() && symbol.line > 0) {
            entry += fmt::format("{}             at {}:{}\n", short_ ? "" : "                  ",
                                 displayed_source_path(symbol.file, working_directory_, short_),
                                 symbol.line);
        }
        return write(entry).ok();
    }

    ReportDestination& destination_;
    const bool short_;
    const std::string working_directory_;
    bool hiding_;
    std::size_t omitted_ = 0;
    bool omissions_accounted_ = false;
    std::size_t next_number_ = 0;
    std::size_t frames_seen_ = 0;
    IoStatus status_;
};

_Unwind_Reason_Code visit_frame(_Unwind_Context* context, void* data) {
    auto& printer = *static_cast<BacktracePrinter*>(data);
    int ip_before_instruction = 0;
    const auto ip = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &ip_before_instruction));
    return printer.frame(ip, ip_before_instruction != 0) ? _URC_NO_REASON : _URC_END_OF_STACK;
}

struct FrameCollection {
    std::span<BacktraceFrame> frames;
    std::size_t count = 0;
    bool interrupted_frame_seen = false;
};

// Keeps the frames from the one a signal interrupted outwards: the handler's
// own frames and the signal trampoline come first and are dropped once that
// frame shows up. A walk without a signal frame keeps every frame.
_Unwind_Reason_Code collect_frame(_Unwind_Context* context, void* data) {
    auto& collection = *static_cast<FrameCollection*>(data);
    int ip_before_instruction = 0;
    const auto ip = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &ip_before_instruction));
    if (ip_before_instruction != 0 && !collection.interrupted_frame_seen) {
        collection.interrupted_frame_seen = true;
        collection.count = 0;
    }
    if (collection.count == collection.frames.size())
        return collection.interrupted_frame_seen ? _URC_END_OF_STACK : _URC_NO_REASON;
    collection.frames[collection.count++] = {ip, ip_before_instruction != 0};
    return _URC_NO_REASON;
}

void write_short_note(BacktracePrinter& printer) {
    (void)printer.write(
        fmt::format("note: Some details are omitted, run with `{}=full` for a verbose backtrace.\n",
                    settings::backtrace.name));
}

}  // namespace

std::size_t collect_frames_for_handler(std::span<BacktraceFrame> frames) {
    FrameCollection collection{frames};
    _Unwind_Backtrace(collect_frame, &collection);
    return collection.count;
}

void prepare_backtrace_in_handler() {
    BacktraceFrame frames[4];
    const std::size_t count = collect_frames_for_handler(frames);
    (void)shared_state();
    if (count != 0)
        (void)resolve(frames[0].ip);
}

IoStatus write_collected_backtrace(ReportDestination& destination, BacktraceMode mode,
                                   std::span<const BacktraceFrame> frames) {
    if (mode == BacktraceMode::off)
        return {};
    BacktracePrinter printer(destination, mode, false);
    QOR_TRY(printer.write("stack backtrace:\n"));
    for (const BacktraceFrame& frame : frames) {
        if (!printer.frame(frame.ip, frame.ip_before_instruction))
            break;
    }
    QOR_TRY(printer.status());
    if (mode == BacktraceMode::short_)
        write_short_note(printer);
    return printer.status();
}

IoStatus write_backtrace(ReportDestination& destination, BacktraceMode mode) {
    if (mode == BacktraceMode::off)
        return {};
    BacktracePrinter printer(destination, mode);
    QOR_TRY(printer.write("stack backtrace:\n"));
    _Unwind_Backtrace(visit_frame, &printer);
    QOR_TRY(printer.status());
    if (mode == BacktraceMode::short_)
        write_short_note(printer);
    return printer.status();
}

}  // namespace qor
