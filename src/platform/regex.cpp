/*
 * Compiles a pattern with PCRE2 in the constructor and keeps the result in Impl for the object's
 * life. search and full_match differ only in the options they hand to run, which makes new match
 * data for each call, so concurrent matches on one Regex share nothing they write to. A Match
 * holds byte offsets and a view of the subject, not a copy, so the subject's bytes must outlive
 * it.
 */
#include "platform/regex.hpp"

// Must come before pcre2.h, which uses it to map the plain pcre2_ names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace varduna::platform {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

struct Regex::Impl {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
};

Regex::Regex(std::string_view pattern, bool caseless) : impl_(std::make_unique<Impl>()) {
    // "$" is the very end of the subject, never before a final line break.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
    if (caseless) options |= PCRE2_CASELESS;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                     &error_code, &error_offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error_code, message, sizeof message);
        // The precision bounds the print, since a string_view need not end in a NUL.
        std::fprintf(stderr, "regular expression \"%.*s\" does not compile at %zu: %s\n",
                     static_cast<int>(pattern.size()), pattern.data(), static_cast<std::size_t>(error_offset),
                     reinterpret_cast<const char*>(message));
        std::abort();
    }
    impl_->code.reset(code);
    // Without JIT support the interpreter runs instead; both give the same matches.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it. A
// moved-from Regex has a null impl_ and must not be matched with.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::optional<std::string_view> Regex::Match::group(std::size_t i) const {
    // A group that matched empty text gives an empty view, not nullopt.
    if (i >= groups.size() || !groups[i]) return std::nullopt;
    return subject.substr(groups[i]->first, groups[i]->second - groups[i]->first);
}

namespace {

// Runs one match; a subject that is not valid UTF-8 (or an offset inside a character) is reported
// by PCRE2 as an error, which means no match here.
std::optional<Regex::Match> run(const pcre2_code* code, std::string_view subject, std::size_t offset,
                                uint32_t options) {
    // An offset equal to the size is allowed, since a pattern may match empty text at the end.
    if (offset > subject.size()) return std::nullopt;
    if (subject.data() == nullptr) subject = std::string_view("", 0);  // PCRE2 refuses a null subject
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) return std::nullopt;
    const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset, options,
                                   data.get(), nullptr);
    if (result < 0) return std::nullopt;
    uint32_t group_count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &group_count);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    Regex::Match match;
    match.subject = subject;
    // The capture count leaves out group 0: "(a)(b)" reports 2 and needs 3 slots.
    match.groups.resize(group_count + 1);
    for (uint32_t i = 0; i <= group_count; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.groups[i] = std::pair<std::size_t, std::size_t>(ovector[2 * i], ovector[2 * i + 1]);
    }
    return match;
}

}  // namespace

std::optional<Regex::Match> Regex::search(std::string_view subject, std::size_t offset) const {
    return run(impl_->code.get(), subject, offset, 0);
}

std::optional<Regex::Match> Regex::full_match(std::string_view subject) const {
    // Both anchors bind during matching, so PCRE2 backtracks to satisfy them: "a|ab" matches all
    // of "ab" by its second branch, whereas search would stop at "a".
    return run(impl_->code.get(), subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

}  // namespace varduna::platform
