// The production slip command: shipping list in, five station sheets out, saved twice, with the
// orders already on today's earlier slips left out.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/workbook.hpp"
#include "uretim/shipping_list.hpp"

namespace varduna::uretim {

struct SlipResult {
    bool basarili = true;
    std::string mesaj;
    std::string cikan_dosya;
    std::string gecmis_dosya;
    std::uint64_t toplam_satir = 0;
    std::vector<std::string> eksik_kodlar;
    bool operator==(const SlipResult&) const = default;
};

using ProcessedKeys = std::unordered_set<std::string>;

// The whole command: checks the product workbook path, then builds the slip next to the list.
std::expected<SlipResult, std::string> uretim_fisi_olustur(std::string_view kargo_dosya, std::string_view urun_dosya,
                                                           const std::optional<std::string>& gecmis_dizin);

std::expected<SlipResult, std::string> build_production_slip(std::string_view kargo_dosya,
                                                             std::string_view urun_dosya,
                                                             std::string_view output_folder,
                                                             const std::optional<std::string>& gecmis_dizin);

// The folder the slip is written into: the shipping list's folder ("." for a root or an empty
// path, the empty text for a bare file name).
std::string output_folder_of(std::string_view kargo_dosya);

// Shipping-code keys (and receiver keys of foreign workbooks) of today's slips in the folder.
ProcessedKeys scan_history(std::string_view history_folder, std::string_view date_text);

// The reader's own text of each cell, lower-cased, untrimmed.
std::vector<std::string> lowercase_row_texts(const platform::Row& row);

bool is_new_order(const ProcessedKeys& processed_keys, const ShippingOrder& order);

}  // namespace varduna::uretim
