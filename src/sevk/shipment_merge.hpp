// The merge of supplier-order workbooks into one new shipment workbook, leaving out orders already
// shipped in the output folder or repeated in the same list.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regex.hpp"

namespace varduna::sevk {

// The order number is the first run of digits (of any script) after "TedarikciSiparisi_".
VARDUNA_REGEX(supplier_order_pattern, "TedarikciSiparisi_(\\d+)")
// The names of the shipment workbooks this merge writes: tevo_YYYYMMDD.xlsx, tevo_YYYYMMDD_N.xlsx.
VARDUNA_REGEX(tevo_file_pattern, "^tevo_(\\d{8})(?:_(\\d+))?\\.xlsx$")

// %USERPROFILE%\Downloads, or the drive-relative "C:Downloads" when the variable is unset or not text.
std::string default_output_folder();

// "tevo_{date}.xlsx" in the folder, or the first free "tevo_{date}_{n}.xlsx" (n from 1).
std::string shipment_file_path(std::string_view folder);

// Order numbers in column B of the earlier shipment workbooks of the folder; unreadable files and
// an unlistable folder contribute nothing.
std::set<std::string> read_shipped_orders(std::string_view folder);

struct MergeOutcome {
    std::string output_path;
    std::uint32_t merged = 0;
    std::uint32_t duplicates = 0;
};

std::expected<MergeOutcome, std::string> merge_supplier_orders(const std::vector<std::string>& paths,
                                                               const std::optional<std::string>& output_folder);

}  // namespace varduna::sevk
