#pragma once
// Helpers for the end-to-end tests of the list programs: a board in a
// scratch directory, a run of a built program there, and the expected
// screen as a PC text screen that the test paints cell by cell.

#include <gtest/gtest.h>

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

// A whole file in one read; the boards hold sparse files of megabytes.
inline std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Every file below root with its contents, to show what a run left on disk.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readWholeFile(entry.path());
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

// Compares a screen dump with the expected screen, showing both as text.
inline void expectScreen(const std::string& dump, const ExpectedScreen& expected) {
    ASSERT_EQ(dump.size(), 4000u);
    EXPECT_EQ(dump, expected.bytes()) << "screen:\n" << screenText(dump) << "expected:\n" << screenText(expected.bytes());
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

// A board in a scratch directory that stands for drive C:, and the program
// that runs on it. The screen dump goes outside the board.
class Board {
public:
    explicit Board(fs::path program) : program_(std::move(program)) {}

    fs::path root() const { return board_.path(); }
    fs::path dumpPath() const { return outside_.path() / "screen.dump"; }

    void file(const std::string& relative, const std::string& bytes) { testing_support::writeBytes(root() / relative, bytes); }
    void datedFile(const std::string& relative, const std::string& bytes, int year, int month, int day) {
        writeDatedFile(root() / relative, bytes, year, month, day);
    }
    void directory(const std::string& relative) { fs::create_directories(root() / relative); }
    std::string read(const std::string& relative) const { return testing_support::readBytes(root() / relative); }
    std::string dump() const { return testing_support::readBytes(dumpPath()); }

    RunResult runWith(std::map<std::string, std::optional<std::string>> variables,
                      const std::vector<std::string>& arguments = {}) const {
        variables["DOS_DRIVE_C"] = root().string();
        variables["DOS_SCREEN_DUMP"] = dumpPath().string();
        return runProgram(root(), program_, variables, arguments);
    }

private:
    fs::path program_;
    testing_support::ScratchDirectory board_;
    testing_support::ScratchDirectory outside_;
};

// The list's lines, made from the layout rules for the blocks a test does not
// spell out whole. The two programs differ in title and size width.
struct ListFormat {
    std::string title;
    std::size_t sizeWidth;
};

inline std::string frameLine(char left, char right) {
    return std::string(1, left) + repeat("\xCD", 70) + right + "\r\n";
}

inline std::string bannerName(const std::string& text) {
    std::string field = text;
    if (text.size() < 40) {
        field = std::string(20 - text.size() / 2, ' ') + text + std::string(20 - (text.size() + 1) / 2, ' ');
    }
    return "\xBA \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0" + field +
           "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0 \xBA\r\n";
}

inline std::string banner(const std::string& bbsName, const std::string& areaName) {
    return frameLine('\xC9', '\xBB') + bannerName(bbsName) + frameLine('\xCC', '\xB9') + bannerName(areaName) +
           frameLine('\xC8', '\xBC') + "\r\n\r\n";
}

inline std::string fileLine(const ListFormat& format, const std::string& name, const std::string& kilobytes,
                            const std::string& date, const std::string& description) {
    std::string line = name;
    if (line.size() < 13) line.resize(13, ' ');
    return line + padLeft(kilobytes, format.sizeWidth) + "k " + date + "  " + description + "\r\n";
}

inline std::string summary(const ListFormat& format, const std::string& count, const std::string& kilobytes) {
    return "\r\n\r\n" + format.title + "  " + padLeft(count, 10) + " files totaling " + padLeft(kilobytes, 3) +
           " Kilobytes    \r\n\r\n\r\n";
}

inline std::string noMatchingFiles(const ListFormat& format) {
    return "\r\n" + format.title + std::string(20, ' ') + "     No matching files\r\n";
}

inline std::string closingLines(const ListFormat& format, const std::string& files, const std::string& kilobytes) {
    return "\r\n\r\n " + format.title + "    " + files + " Files Totaling " + padLeft(kilobytes, 5) +
           "  KiloBytes\r\n \r\n";
}

// One area of FILECFG.PRO.
struct AreaRecord {
    std::string name;
    std::string descriptionPath;
    std::string fileDirectory;
    std::uint16_t level;
};

// One 266-byte FILECFG.PRO record: three zero-padded 80-byte texts, the
// level low byte first, 24 bytes ProBoard keeps for itself.
inline std::string areaRecord(const AreaRecord& area) {
    auto field = [](const std::string& text) {
        std::string bytes = text.substr(0, 80);
        bytes.resize(80, '\0');
        return bytes;
    };
    std::string record = field(area.name) + field(area.descriptionPath) + field(area.fileDirectory);
    record += static_cast<char>(area.level & 0xFF);
    record += static_cast<char>(area.level >> 8);
    record += std::string(24, '\x55');
    return record;
}

inline std::string areaRecords(const std::vector<AreaRecord>& areas) {
    std::string bytes;
    for (const AreaRecord& area : areas) bytes += areaRecord(area);
    return bytes;
}

inline int countEntries(const fs::path& directory) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
    return count;
}

}  // namespace list_tests
