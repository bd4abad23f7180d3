#pragma once
// What the list programs (velda, velso) write, made from their layout rules
// for the parts a test does not spell out whole: the list's lines and the
// frame of the progress screen. The two programs differ in title and in the
// width of the size column.

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/screen.h"

namespace list_tests {

struct ListFormat {
    std::string title;
    std::size_t sizeWidth;
};

std::string repeat(std::string_view text, int count);
std::string padLeft(std::string_view text, std::size_t width);

// The frame of the progress screen common to both programs, before any field
// is filled: title box rows 1-3, progress box rows 9-14.
testing_support::ExpectedScreen progressFrame(std::string_view title);

// An area's banner: the board's and the area's name in the double frame.
std::string banner(const std::string& bbsName, const std::string& areaName);
std::string fileLine(const ListFormat& format, const std::string& name, const std::string& kilobytes,
                     const std::string& date, const std::string& description);
// The lines that end an area's block.
std::string summary(const ListFormat& format, const std::string& count, const std::string& kilobytes);
std::string noMatchingFiles(const ListFormat& format);
// The grand total at the end of the list.
std::string closingLines(const ListFormat& format, const std::string& files, const std::string& kilobytes);

}  // namespace list_tests
