// PCRE2 with UTF and UCP (so \d, \w and \s follow Unicode), compiled once and shared read-only.
// "$" matches only at the very end of the subject (not before a final line break). A subject that
// is not valid UTF-8 never matches.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::platform {

class Regex {
public:
    // The pattern is a fixed text of ours; a pattern that does not compile is a programming error
    // and aborts with a message.
    explicit Regex(std::string_view pattern, bool caseless = false);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    struct Match {
        // Byte offsets into the subject; a group that did not take part has no value.
        std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;  // [0] = whole match
        std::string_view subject;
        std::optional<std::string_view> group(std::size_t i) const;
        std::size_t begin() const { return groups[0]->first; }
        std::size_t end() const { return groups[0]->second; }
    };

    // Leftmost match starting at or after `offset`.
    std::optional<Match> search(std::string_view subject, std::size_t offset = 0) const;
    // The whole subject must match.
    std::optional<Match> full_match(std::string_view subject) const;
    bool contains(std::string_view subject) const { return search(subject).has_value(); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varduna::platform

// Defines a function returning a Regex compiled once, on first use, under the static-init guard.
#define VARDUNA_REGEX(function_name, ...)                               \
    inline const ::varduna::platform::Regex& function_name() {          \
        static const ::varduna::platform::Regex compiled(__VA_ARGS__);  \
        return compiled;                                                \
    }
