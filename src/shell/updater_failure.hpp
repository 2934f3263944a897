// The updater's failure texts. The page shows them after "Güncelleme kontrol edilemedi: ", so each
// one is a Turkish sentence saying what went wrong, followed by the technical detail in
// parentheses for whoever helps the office, e.g.
//   "Sunucu bulunamadı; internet bağlantısını denetleyin (cannot download https://h/latest.json:
//    Couldn't resolve host name)".
#pragma once

#include <string>
#include <string_view>

namespace varduna::shell {

inline std::string updater_failure(std::string_view sentence, std::string_view detail) {
    std::string text(sentence);
    text.append(" (").append(detail).append(")");
    return text;
}

}  // namespace varduna::shell
