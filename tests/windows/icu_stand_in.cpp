// The few ICU calls of platform/text.cpp, for the Windows test program: ICU has no Windows build
// here. The Windows layer only trims child output and decodes UTF-8, so White_Space is answered
// exactly (a closed list of code points); case mapping and letter classes are not part of this
// program and stop it with a message when something reaches them.
#include <cstdio>
#include <cstdlib>

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

namespace {

[[noreturn]] void not_in_this_program(const char* call) {
    std::fprintf(stderr, "%s: ICU is not part of the Windows test program\n", call);
    std::abort();
}

bool is_white_space(UChar32 c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

U_CAPI UBool U_EXPORT2 u_hasBinaryProperty(UChar32 c, UProperty which) {
    if (which != UCHAR_WHITE_SPACE) not_in_this_program("u_hasBinaryProperty");
    return is_white_space(c);
}

U_CAPI int8_t U_EXPORT2 u_charType(UChar32) { not_in_this_program("u_charType"); }

U_CAPI UCaseMap* U_EXPORT2 ucasemap_open(const char*, uint32_t, UErrorCode*) { not_in_this_program("ucasemap_open"); }

U_CAPI void U_EXPORT2 ucasemap_close(UCaseMap*) { not_in_this_program("ucasemap_close"); }

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToLower(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*) {
    not_in_this_program("ucasemap_utf8ToLower");
}

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToUpper(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*) {
    not_in_this_program("ucasemap_utf8ToUpper");
}
