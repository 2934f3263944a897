// One printed barcode label, and `labels.json`, the list of them that the label generator writes
// and direct printing reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::sevk {

// The most labels one shipment row may ask for (quantity times package count). Far beyond any real
// order: more means a misplaced cell, such as an EAN code in the quantity column, and would fill the
// disk or the print queue. The generator refuses such a row, direct printing such a list.
inline constexpr std::uint64_t max_labels_per_row = 10'000;

struct LabelRecord {
    std::string ean;
    std::string paket;  // "{package} / {count}"
    std::string sn;
    std::string code;
    std::string name;
    std::string stok;
    bool test = false;

    bool operator==(const LabelRecord&) const = default;
};

// Keys "ean", "paket", "sn", "code", "name", "stok", "test" in this order.
inline void to_json(nlohmann::ordered_json& json, const LabelRecord& record) {
    json = nlohmann::ordered_json{{"ean", record.ean},   {"paket", record.paket}, {"sn", record.sn},
                                  {"code", record.code}, {"name", record.name},   {"stok", record.stok},
                                  {"test", record.test}};
}

inline void from_json(const nlohmann::ordered_json& json, LabelRecord& record) {
    json.at("ean").get_to(record.ean);
    json.at("paket").get_to(record.paket);
    json.at("sn").get_to(record.sn);
    json.at("code").get_to(record.code);
    json.at("name").get_to(record.name);
    json.at("stok").get_to(record.stok);
    json.at("test").get_to(record.test);
}

}  // namespace varduna::sevk
