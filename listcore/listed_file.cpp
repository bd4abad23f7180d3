#include "listcore/listed_file.h"

#include <chrono>
#include <cstdio>

#include "runtime/dos/dos_time.h"

namespace listcore {
namespace {

std::chrono::year_month_day calendarDate(int year, int month, int day) {
    return std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
           std::chrono::day(static_cast<unsigned>(day));
}

}  // namespace

std::int64_t calendarDays(int year, int month, int day) {
    return std::chrono::sys_days(calendarDate(year, month, day)).time_since_epoch().count();
}

std::optional<std::int64_t> dosDateDays(std::uint32_t dosDateTime) {
    const dos::DateTime t = dos::unpackDateTime(dosDateTime);
    if (!calendarDate(t.year, t.month, t.day).ok()) return std::nullopt;
    return calendarDays(t.year, t.month, t.day);
}

std::optional<std::string> isoDateText(std::uint32_t dosDateTime) {
    const dos::DateTime t = dos::unpackDateTime(dosDateTime);
    if (!calendarDate(t.year, t.month, t.day).ok()) return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return std::string(text);
}

}  // namespace listcore
