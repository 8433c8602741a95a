// Helpers for the command-line tests: controlled environment variables and
// the bytes a call writes to a standard descriptor.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "panic/panic.hpp"

namespace cli_test {

//! Sets or removes variables for the lifetime of the object, then restores them.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

  private:
    void save(const std::string& name) {
        if (saved_.contains(name))
            return;
        const char* value = ::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

//! The settings the harness reads while parsing, all removed.
inline void unset_harness_settings(ScopedEnvironment& environment) {
    for (const char* name :
         {"QOR_TEST_UNSTABLE", "QOR_TEST_NOCAPTURE", "QOR_TEST_SHUFFLE", "QOR_TEST_SHUFFLE_SEED",
          "QOR_TEST_TIME_UNIT", "QOR_TEST_TIME_INTEGRATION", "QOR_TEST_TIME_DOCTEST"}) {
        environment.unset(name);
    }
}

//! Runs `action` with descriptor `fd` redirected to a temporary file; returns what was written.
inline std::string written_to_fd(int fd, const std::function<void()>& action) {
    FILE* file = ::tmpfile();
    if (file == nullptr)
        throw std::runtime_error("tmpfile failed");
    const int saved = ::dup(fd);
    ::dup2(::fileno(file), fd);
    try {
        action();
    } catch (...) {
        ::dup2(saved, fd);
        ::close(saved);
        ::fclose(file);
        throw;
    }
    ::dup2(saved, fd);
    ::close(saved);
    std::string text;
    ::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = ::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    ::fclose(file);
    return text;
}

//! The message of the panic `action` raises, or "no panic"; the report is kept off the test's
//! stderr.
inline std::string panic_message(const std::function<void()>& action) {
    std::optional<qor::FailurePayload> payload;
    written_to_fd(2, [&] { payload = qor::catch_panic(action); });
    if (!payload)
        return "no panic";
    return std::string(payload->text().value_or("a panic without text"));
}

}  // namespace cli_test
