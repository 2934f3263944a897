// Local calendar dates and the local clock. Tests fix "now" without touching the machine's clock.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace varduna::platform {

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    auto operator<=>(const LocalDate&) const = default;

    static bool valid(int year, int month, int day);
    long days_since_epoch() const;                 // 1970-01-01 is day 0
    static LocalDate from_days_since_epoch(long days);
    LocalDate plus_days(long days) const { return from_days_since_epoch(days_since_epoch() + days); }
    int iso_weekday() const;                       // Monday 1 .. Sunday 7
    std::string compact() const;                   // "20250314"
    std::string dotted() const;                    // "14.03.2025"
    std::string iso() const;                       // "2025-03-14"
};

struct LocalDateTime {
    LocalDate date;
    int hour = 0, minute = 0, second = 0;
    auto operator<=>(const LocalDateTime&) const = default;
    std::string time_compact() const;              // "143005"
};

// The local date and time now, or the fixed value set for tests.
LocalDateTime local_now();

// Fixes local_now() for this process (tests, tools/varduna-invoke --now); nullopt releases it.
void set_local_now_override(std::optional<LocalDateTime> fixed);

// "2025-03-14T14:30:05" or "2025-03-14" (midnight).
std::optional<LocalDateTime> parse_iso_date_time(std::string_view text);

}  // namespace varduna::platform
