#pragma once
// Helpers for the end-to-end tests of the list programs: a board in a
// scratch directory, a run of a built program there, and the expected
// screen as a PC text screen that the test paints cell by cell.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/runtime_test_support.h"

namespace list_tests {

namespace fs = std::filesystem;

// Sets a file's modification time (UTC date and time).
inline void setFileTime(const fs::path& path, int year, int month, int day, int hour = 12, int minute = 0) {
    using namespace std::chrono;
    const sys_seconds stamp = sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
    fs::last_write_time(path, file_clock::from_sys(stamp));
}

inline void writeDatedFile(const fs::path& path, std::string_view bytes, int year, int month, int day) {
    testing_support::writeBytes(path, bytes);
    setFileTime(path, year, month, day);
}

// A sparse file of the given size, so that big sizes cost no disk space.
inline void writeSparseFile(const fs::path& path, std::uint64_t size, int year, int month, int day) {
    testing_support::writeBytes(path, "");
    fs::resize_file(path, size);
    setFileTime(path, year, month, day);
}

inline std::string quoteForShell(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

struct RunResult {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs program in directory with standard input from /dev/null, TZ=UTC and
// the given variables (nullopt: removed from the environment).
inline RunResult runProgram(const fs::path& directory, const fs::path& program,
                            const std::map<std::string, std::optional<std::string>>& variables,
                            const std::vector<std::string>& arguments = {}) {
    const testing_support::ScratchDirectory capture;
    std::string command = "cd " + quoteForShell(directory.string()) + " && env TZ=UTC";
    for (const auto& [name, value] : variables) {
        command += value ? " " + name + "=" + quoteForShell(*value) : " -u " + name;
    }
    command += " " + quoteForShell(program.string());
    for (const std::string& argument : arguments) command += " " + quoteForShell(argument);
    command += " </dev/null >" + quoteForShell(capture / "out") + " 2>" + quoteForShell(capture / "err");
    command += "; echo $? >" + quoteForShell(capture / "rc");
    const int shellStatus = std::system(("sh -c " + quoteForShell(command)).c_str());
    (void)shellStatus;  // the program's own exit code is in the rc file
    RunResult result;
    result.exitCode = std::stoi(testing_support::readBytes(capture / "rc"));
    result.standardOutput = testing_support::readBytes(capture / "out");
    result.standardError = testing_support::readBytes(capture / "err");
    return result;
}

// Every file below root with its contents, to show what a run left on disk.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = testing_support::readBytes(entry.path());
        }
    }
    return files;
}

// The 80 x 25 PC text screen as the screen dump holds it.
class ExpectedScreen {
public:
    ExpectedScreen() {
        for (std::size_t i = 0; i < cells_.size(); i += 2) {
            cells_[i] = ' ';
            cells_[i + 1] = 0x07;
        }
    }
    // Writes text from (column, row), both 1-based, in attribute.
    ExpectedScreen& put(int column, int row, std::string_view text, std::uint8_t attribute) {
        for (const char c : text) {
            const std::size_t cell = static_cast<std::size_t>((row - 1) * 80 + (column - 1)) * 2;
            cells_[cell] = static_cast<std::uint8_t>(c);
            cells_[cell + 1] = attribute;
            ++column;
        }
        return *this;
    }
    std::string bytes() const { return std::string(cells_.begin(), cells_.end()); }

private:
    std::array<std::uint8_t, 4000> cells_{};
};

// Screen text rows of a dump, for a readable failure message.
inline std::string screenText(const std::string& dump) {
    std::string text;
    for (std::size_t row = 0; row < 25 && dump.size() >= 4000; ++row) {
        for (std::size_t column = 0; column < 80; ++column) text += dump[(row * 80 + column) * 2];
        text += '\n';
    }
    return text;
}

inline std::string repeat(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

inline std::string padLeft(std::string_view text, std::size_t width) {
    return text.size() >= width ? std::string(text) : std::string(width - text.size(), ' ') + std::string(text);
}

// The frame of the progress screen common to both programs, before any field
// is filled: title box rows 1-3, progress box rows 9-14.
inline ExpectedScreen progressFrame(std::string_view title) {
    const int side = (58 - static_cast<int>(title.size())) / 2;
    const std::string top = "\xC9" + repeat("\xCD", 71) + "\xBB";
    const std::string bottom = "\xC8" + repeat("\xCD", 71) + "\xBC";
    ExpectedScreen screen;
    screen.put(3, 1, top, 0x57);
    screen.put(3, 2, "\xBA" + std::string(static_cast<std::size_t>(side), ' '), 0x57);
    screen.put(4 + side, 2, std::string(title) + "  from  \xF0" "CPS\xF0", 0x5E);
    screen.put(4 + side + static_cast<int>(title.size()) + 13, 2,
               std::string(static_cast<std::size_t>(side), ' ') + "\xBA", 0x57);
    screen.put(3, 3, bottom, 0x57);
    screen.put(3, 9, top, 0x1F);
    screen.put(3, 10, "\xBA" + std::string(30, ' ') + "Processing" + std::string(31, ' ') + "\xBA", 0x1F);
    screen.put(3, 11, "\xBA" + std::string(14, ' ') + "[" + std::string(41, ' ') + "]" + std::string(14, ' ') + "\xBA",
               0x1F);
    screen.put(3, 12, "\xBA" + std::string(25, ' ') + "Area Number" + std::string(5, ' ') + "of" +
                          std::string(28, ' ') + "\xBA",
               0x1F);
    screen.put(3, 13, "\xBA" + std::string(11, ' ') + "Total Bytes :" + std::string(24, ' ') + "Total Files :" +
                          std::string(10, ' ') + "\xBA",
               0x1F);
    screen.put(3, 14, bottom, 0x1F);
    return screen;
}

}  // namespace list_tests
