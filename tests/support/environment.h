#pragma once
// Process state set for one test and put back at the end of its scope: an
// environment variable, the current directory.

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// Sets (or with nullopt unsets) a variable until the end of the scope. TZ
// takes effect at once (tzset), and again when it is put back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Makes dir the current directory until the end of the scope.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& dir);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace testing_support
