#pragma once
// One file as the list shows it, handed from the area writer to the further
// outputs of the run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listcore/description_index.h"

namespace listcore {

struct ListedFile {
    std::string_view name;  // code page 437, as in the list
    std::uint64_t size = 0;  // bytes
    std::uint32_t dateTime = 0;  // packed DOS date-time, local time
    std::span<const DescriptionText> description;  // empty: none found
};

// The file's DOS date as "YYYY-MM-DD"; nothing when the stamp holds no real
// calendar date (a month of 0 or 13, a 31st of February).
std::optional<std::string> isoDateText(std::uint32_t dosDateTime);
// Appends that text to out; false, appending nothing, for no real date.
bool appendIsoDate(std::string& out, std::uint32_t dosDateTime);

// The DOS date as days since 1970-01-01; nothing for a stamp that is no
// real calendar date.
std::optional<std::int64_t> dosDateDays(std::uint32_t dosDateTime);

// Days since 1970-01-01 of a calendar date that is known to be valid.
std::int64_t calendarDays(int year, int month, int day);

}  // namespace listcore
