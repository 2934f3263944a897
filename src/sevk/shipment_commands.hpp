// The shipment merge command and the two label commands, as the bridge runs them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::sevk {

struct ShipmentResult {
    bool basarili = true;
    std::string mesaj;
    std::string cikan_dosya;
    std::uint32_t toplam_dosya = 0;
    std::string stdout_text;  // always "", sent under the key "stdout"
};

inline void to_json(nlohmann::ordered_json& json, const ShipmentResult& result) {
    json = nlohmann::ordered_json{{"basarili", result.basarili},
                                  {"mesaj", result.mesaj},
                                  {"cikan_dosya", result.cikan_dosya},
                                  {"toplam_dosya", result.toplam_dosya},
                                  {"stdout", result.stdout_text}};
}

// Checks the list (not empty, every path present), merges it and words the summary.
std::expected<ShipmentResult, std::string> tevo_sevk_olustur(const std::vector<std::string>& dosyalar,
                                                             const std::optional<std::string>& cikanDizin);

}  // namespace varduna::sevk
