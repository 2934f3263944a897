// The installed printers, as PowerShell lists them through Win32_Printer.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/powershell_output.hpp"

namespace varduna::sevk {

struct PrinterInfo {
    std::string ad;      // the printer's Name, never empty
    std::string surucu;  // its DriverName, "" when it has none
    std::string durum;   // the status text
};

nlohmann::ordered_json to_json(const PrinterInfo& printer);

inline const std::string printer_list_script =
    std::string(platform::powershell_utf8_output) +
    "Get-CimInstance Win32_Printer | Select-Object Name, DriverName, PrinterStatus, WorkOffline, "
    "DetectedErrorState | ConvertTo-Json";

// The status text of one printer object (PrinterStatus, WorkOffline, DetectedErrorState).
std::string printer_status_text(const nlohmann::json& printer);

// One printer object of the script's output as a record; none without a non-empty Name.
std::optional<PrinterInfo> printer_info_from_json(const nlohmann::json& value);

// The records in the script's standard output (nothing, one object or an array of them).
std::expected<std::vector<PrinterInfo>, std::string> printers_from_output(std::string_view output);

// Runs the list script; the records, or the message of the failure.
std::expected<std::vector<PrinterInfo>, std::string> list_printers();

}  // namespace varduna::sevk
