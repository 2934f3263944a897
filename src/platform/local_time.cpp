/*
 * Converts dates to and from a count of days since 1970-01-01, formats and parses them, and reads
 * the local clock. Weekdays are derived from the day count, so they rest on the same calendar
 * arithmetic. A process-wide override, guarded by a mutex, takes the place of the clock while it
 * is set. Parsing checks the form first, then the ranges, and gives an empty optional on failure.
 */
#include "platform/local_time.hpp"

#include <fmt/format.h>

#include <ctime>
#include <mutex>

namespace varduna::platform {

namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days between 1970-01-01 and the proleptic Gregorian date, counted in 400-year eras.
long days_from_civil(long year, int month, int day) {
    // Years run from March here, so a leap day comes last: 1970-01-01 counts as day 306 of 1969.
    year -= month <= 2;
    // Division truncates towards zero; the shift by 399 makes it round down, so year -1 falls in
    // era -1, not 0.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the days before month m: 31 for April, 61 for
    // May.
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::mutex now_mutex;
std::optional<LocalDateTime> now_override;

// On failure `value` may already be overwritten, so callers must discard it.
bool read_digits(std::string_view text, std::size_t position, std::size_t count, int& value) {
    if (position + count > text.size()) return false;
    value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool LocalDate::valid(int year, int month, int day) {
    // The month is checked first because days_in_month indexes its table with it.
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

long LocalDate::days_since_epoch() const { return days_from_civil(year, month, day); }

LocalDate LocalDate::from_days_since_epoch(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on day 146096 alone,
    // which would otherwise give year 400 instead of 399.
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long month_index = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const long year = year_of_era + era * 400 + (month <= 2);
    return LocalDate{static_cast<int>(year), month, day};
}

int LocalDate::iso_weekday() const {
    // 1970-01-01 was a Thursday.
    const long shifted = (days_since_epoch() + 3) % 7;
    // The remainder can be negative before 1970: day -4 gives -1, then 6, then 7 for Sunday.
    return static_cast<int>(shifted < 0 ? shifted + 7 : shifted) + 1;
}

std::string LocalDate::compact() const { return fmt::format("{:04}{:02}{:02}", year, month, day); }
// The year is not padded here, unlike in the other two forms.
std::string LocalDate::dotted() const { return fmt::format("{:02}.{:02}.{}", day, month, year); }
std::string LocalDate::iso() const { return fmt::format("{:04}-{:02}-{:02}", year, month, day); }

std::string LocalDateTime::time_compact() const { return fmt::format("{:02}{:02}{:02}", hour, minute, second); }

LocalDateTime local_now() {
    {
        std::lock_guard lock(now_mutex);
        if (now_override) return *now_override;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) gmtime_r(&now, &local);  // no usable time zone: UTC
    // A leap second (60) is folded into the last ordinary second of the minute.
    return LocalDateTime{LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min,
                         local.tm_sec > 59 ? 59 : local.tm_sec};
}

// An empty optional brings the system clock back.
void set_local_now_override(std::optional<LocalDateTime> fixed) {
    std::lock_guard lock(now_mutex);
    now_override = fixed;
}

std::optional<LocalDateTime> parse_iso_date_time(std::string_view text) {
    LocalDateTime result;
    // Just these two lengths pass, which also keeps the fixed indexes below within the text.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (!read_digits(text, 0, 4, result.date.year) || text[4] != '-' || !read_digits(text, 5, 2, result.date.month) ||
        text[7] != '-' || !read_digits(text, 8, 2, result.date.day))
        return std::nullopt;
    if (!LocalDate::valid(result.date.year, result.date.month, result.date.day)) return std::nullopt;
    if (text.size() == 10) return result;
    if (text[10] != 'T' || !read_digits(text, 11, 2, result.hour) || text[13] != ':' ||
        !read_digits(text, 14, 2, result.minute) || text[16] != ':' || !read_digits(text, 17, 2, result.second))
        return std::nullopt;
    if (result.hour > 23 || result.minute > 59 || result.second > 59) return std::nullopt;
    return result;
}

}  // namespace varduna::platform
