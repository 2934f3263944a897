// Deterministic slip workbooks for the report benchmarks: a year of days, a fixed number of orders
// per day, written once into a folder under the system's temporary folder and reused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/rapor/workbook_fixtures.hpp"
#include "platform/local_time.hpp"

namespace varduna::bench {

// A small linear congruential generator: the same data on every machine.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state_ >> 33) % bound);
    }
    template <class T>
    const T& pick(const std::vector<T>& items) { return items[next(static_cast<std::uint32_t>(items.size()))]; }

private:
    std::uint64_t state_;
};

inline std::vector<rapor::fixtures::SlipOrder> generate_day_orders(std::uint64_t seed, int count) {
    static const std::vector<std::string> families = {"TSA12", "TSA15", "TSA18", "TVR15", "TVR18", "TDA12",
                                                      "KA05",  "KA12",  "DA12",  "MS40",  "KNS20"};
    static const std::vector<std::string> variants = {"", "BTG", "BTS", "ATG", "AG", "BS", "DBTG", "B", "A", "X"};
    static const std::vector<std::string> names = {"Tv Ünitesi", "Konsol", "Sehpa", "Kitaplık", "Dresuar",
                                                   "Komodin",    "Şifonyer", "???"};
    static const std::vector<std::string> districts = {
        "Kadıköy", "Beşiktaş", "Üsküdar", "Şişli", "Bakırköy", "Ataşehir", "Maltepe", "Kartal", "Pendik",
        "Çankaya", "Keçiören", "Yenimahalle", "Bornova", "Karşıyaka", "Buca", "Nilüfer", "Osmangazi", "Seyhan",
        "Çukurova", "Muratpaşa", "Konyaaltı", "Selçuklu", "Meram", "Odunpazarı", "Tepebaşı", "İlkadım"};
    static const std::vector<std::string> receivers = {"Ayşe Yılmaz", "Mehmet Öztürk", "Zeynep Çelik",
                                                       "Ali Şahin",   "Fatma Doğan",   "Emre Kılıç"};
    static const std::vector<std::string> measures = {"-", "0.75", "1.25", "2", "2.5", "3,5", "4"};
    Lcg random(seed);
    std::vector<rapor::fixtures::SlipOrder> orders;
    orders.reserve(count);
    for (int i = 0; i < count; ++i) {
        rapor::fixtures::SlipOrder o;
        const std::string code = random.pick(families) + random.pick(variants);
        const std::string& name = random.pick(names);
        o.sira = std::to_string(i + 1);
        o.alici = random.pick(receivers);
        o.ilce = random.pick(districts);
        o.aciklama = code + " " + (name == "???" ? "Özel Ürün" : name) + " " + std::to_string(80 + 20 * random.next(5)) +
                     " cm Mat Lake Kapaklı";
        o.urun_ismi = name;
        o.paket = std::to_string(1 + random.next(4));
        o.kargo = std::to_string(7000000000ull + random.next(1000000000));
        o.adet = 1 + static_cast<int>(random.next(3));
        o.sunta = random.pick(measures);
        o.delik = std::to_string(random.next(40));
        o.pvc = random.pick(measures);
        orders.push_back(std::move(o));
    }
    return orders;
}

// The folder of `days` slip workbooks ending on 31.12.2024, each with `orders` orders; made once.
inline std::filesystem::path slip_history_folder(int days, int orders) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varduna-bench-slips-v1-" + std::to_string(days) + "x" + std::to_string(orders));
    const auto stamp = folder / "complete";
    if (std::filesystem::exists(stamp)) return folder;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const platform::LocalDate last{2024, 12, 31};
    for (int d = 0; d < days; ++d) {
        const auto date = last.plus_days(-d);
        rapor::fixtures::write_slip_workbook((folder / ("uretim_" + date.compact() + ".xlsx")).string(),
                                             generate_day_orders(static_cast<std::uint64_t>(d) + 1, orders));
    }
    std::ofstream(stamp) << "ok\n";
    return folder;
}

}  // namespace varduna::bench
