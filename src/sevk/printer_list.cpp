/*
 * Lists the installed printers by running one PowerShell script and turning its JSON into records.
 * list_printers runs the script and decodes its bytes, printers_from_output parses the text, and
 * printer_info_from_json builds each record, taking its status from printer_status_text. Values of
 * an unexpected type fall back to defaults or drop that one record, while a failed run or broken
 * JSON fails the whole list.
 */
#include "sevk/printer_list.hpp"

#include <array>

#include "platform/text.hpp"
#include "sevk/powershell.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;

// A property by its exact key; missing keys, and keys of a value that is no object, read as null.
const json& property(const json& value, const char* key) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const json null_value;
    if (!value.is_object()) return null_value;
    const auto found = value.find(key);
    return found == value.end() ? null_value : *found;
}

// Only a number written as a plain non-negative integer counts (no sign, fraction or exponent).
std::optional<std::uint64_t> plain_count(const json& value) {
    // The parser stores -1 as signed and 3.0 as floating point, so both give nothing here. An
    // integer too large for 64 bits is stored as floating point and gives nothing as well.
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

constexpr std::array<std::string_view, 17> status_names = {
    "Normal",          "Duraklatıldı",  "Hata",         "Geçici Duraklatma",  "Kağıt Bitti", "Kağıt Gerekli",
    "Manuel Besleme",  "Çevrimdışı",    "Çevrimdışı",   "G/Ç Aktif",          "Meşgul",      "Yazdırılıyor",
    "Çıktı Tepsisi Dolu", "Yok",        "Bekliyor",     "İşleniyor",          "Başlatılıyor",
};

}  // namespace

nlohmann::ordered_json to_json(const PrinterInfo& printer) {
    return {{"ad", printer.ad}, {"surucu", printer.surucu}, {"durum", printer.durum}};
}

std::string printer_status_text(const json& printer) {
    // Offline is decided before PrinterStatus is looked at, so it wins over whatever that number
    // says. WorkOffline must be the JSON boolean true; the number 1 or the string "true" does not
    // match.
    const bool offline = property(printer, "WorkOffline") == json(true) ||
                         plain_count(property(printer, "DetectedErrorState")) == 10u;
    if (offline) return "Çevrimdışı";
    const auto status = plain_count(property(printer, "PrinterStatus"));
    if (!status) return "Normal";
    // The number is used directly as an index, so the order of status_names matters. The table has
    // 17 entries, so 16 is the last number with a name and 17 gives "Durum 17".
    if (*status < status_names.size()) return std::string(status_names[*status]);
    return "Durum " + std::to_string(*status);
}

std::optional<PrinterInfo> printer_info_from_json(const json& value) {
    const json& name = property(value, "Name");
    if (!name.is_string() || name.get_ref<const std::string&>().empty()) return std::nullopt;
    const json& driver = property(value, "DriverName");
    return PrinterInfo{name.get<std::string>(), driver.is_string() ? driver.get<std::string>() : std::string(),
                       printer_status_text(value)};
}

std::expected<std::vector<PrinterInfo>, std::string> printers_from_output(std::string_view output) {
    const std::string text = platform::trim(output);
    std::vector<PrinterInfo> printers;
    // Empty text must be caught before parsing, because the parser throws on it. Having no
    // printers is a success with an empty list.
    if (text.empty() || text == "[]") return printers;
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::exception& error) {  // a syntax error, or a number too large for a double
        return std::unexpected("JSON parse hatası: " + std::string(error.what()));
    }
    const auto add = [&](const json& element) {
        if (auto printer = printer_info_from_json(element)) printers.push_back(std::move(*printer));
    };
    // ConvertTo-Json writes a lone object without an array around it, so a single printer arrives
    // as an object.
    if (parsed.is_array()) {
        for (const json& element : parsed) add(element);
    } else {
        add(parsed);
    }
    return printers;
}

std::expected<std::vector<PrinterInfo>, std::string> list_printers() {
    const auto run = run_powershell(printer_list_script);
    // A child that could not be started and a child that ended in failure get different messages;
    // only the second has standard error to quote.
    if (!run) return std::unexpected("PowerShell çalıştırılamadı: " + run.error());
    if (!run->succeeded()) return std::unexpected("Yazıcı listesi alınamadı: " + output_text(run->standard_error));
    return printers_from_output(output_text(run->standard_output));
}

}  // namespace varduna::sevk
