#include "rapor/report_records.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace varduna::rapor {

namespace {

Json list_json(const std::vector<NameCount>& list) {
    Json array = Json::array();
    for (const auto& entry : list) array.push_back(name_count_json(entry));
    return array;
}

void write_string(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void write_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                write_string(out, key);
                out += ':';
                write_value(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                write_value(out, item);
            }
            out += ']';
            break;
        }
        case Json::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: out += format_json_double(value.get<double>()); break;
        default: out += "null"; break;
    }
}

}  // namespace

std::string format_json_double(double value) {
    if (!std::isfinite(value)) return "null";
    // Shortest digits and their decimal exponent, laid out as 12.0, 0.001234 or 1e16.
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, end - buffer);
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    if (length <= point && point <= 16) {
        out += digits + std::string(point - length, '0') + ".0";
    } else if (0 < point && point <= 16) {
        out += digits.substr(0, point) + "." + digits.substr(point);
    } else if (-5 < point && point <= 0) {
        out += "0." + std::string(-point, '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) out += "." + digits.substr(1);
        out += "e" + std::to_string(exponent);
    }
    return out;
}

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

Json name_count_json(const NameCount& entry) {
    Json object = {{"ad", entry.ad}, {"adet", entry.adet}};
    if (entry.paket) object["paket"] = *entry.paket;
    return object;
}

Json daily_row_json(const DailyRow& row) {
    return {{"tarih", row.tarih}, {"gun", row.gun},     {"siparis", row.siparis}, {"adet", row.adet},
            {"sunta", row.sunta}, {"delik", row.delik}, {"pvc", row.pvc},         {"paketSayisi", row.paket_sayisi}};
}

Json report_period_json(const ReportPeriod& period) {
    Json gunluk = Json::array();
    for (const auto& row : period.gunluk) gunluk.push_back(daily_row_json(row));
    Json object = Json::object();
    object["key"] = period.key;
    object["baslik"] = period.baslik;
    object["tarihAraligi"] = period.tarih_araligi;
    object["toplamGun"] = period.toplam_gun;
    object["toplamSiparis"] = period.toplam_siparis;
    object["toplamAdet"] = period.toplam_adet;
    object["toplamSunta"] = period.toplam_sunta;
    object["toplamDelik"] = period.toplam_delik;
    object["toplamPvc"] = period.toplam_pvc;
    object["toplamPaketSayisi"] = period.toplam_paket_sayisi;
    object["urunCesidi"] = period.urun_cesidi;
    object["ilceSayisi"] = period.ilce_sayisi;
    object["gunluk"] = std::move(gunluk);
    object["urunler"] = list_json(period.urunler);
    object["ilceler"] = list_json(period.ilceler);
    object["urunDagilimi"] = list_json(period.urun_dagilimi);
    object["varyantlar"] = list_json(period.varyantlar);
    object["paket1Urunler"] = list_json(period.paket1_urunler);
    object["paket2Urunler"] = list_json(period.paket2_urunler);
    object["paket3Urunler"] = list_json(period.paket3_urunler);
    object["tekPaketUrunler"] = list_json(period.tek_paket_urunler);
    object["govdePaketiUrunler"] = list_json(period.govde_paketi_urunler);
    object["kapakPaketiUrunler"] = list_json(period.kapak_paketi_urunler);
    object["tvrUstModulUrunler"] = list_json(period.tvr_ust_modul_urunler);
    object["aksesuarPaketiUrunler"] = list_json(period.aksesuar_paketi_urunler);
    return object;
}

Json production_report_json(const ProductionReport& report) {
    Json periods = Json::array();
    for (const auto& period : report.periodlar) periods.push_back(report_period_json(period));
    Json object = Json::object();
    object["kaynakKlasor"] = report.kaynak_klasor;
    object["referansTarih"] = report.referans_tarih;
    object["toplamDosya"] = report.toplam_dosya;
    object["periodlar"] = std::move(periods);
    return object;
}

std::string serialize_name_count(const NameCount& entry) { return write_json(name_count_json(entry)); }
std::string serialize_daily_row(const DailyRow& row) { return write_json(daily_row_json(row)); }
std::string serialize_period_daily_rows(const ReportPeriod& period) {
    return write_json(report_period_json(period)["gunluk"]);
}
std::string serialize_report_period(const ReportPeriod& period) { return write_json(report_period_json(period)); }
std::string period_to_json(const ReportPeriod& period) { return serialize_report_period(period); }
std::string serialize_production_report(const ProductionReport& report) {
    return write_json(production_report_json(report));
}

}  // namespace varduna::rapor
