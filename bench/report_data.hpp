// Deterministic slip workbooks for the report benchmarks: a year of days, a fixed number of orders
// per day, written by the program's own slip writer once into a folder under the system's temporary
// folder and reused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/local_time.hpp"
#include "platform/workbook_writer.hpp"
#include "uretim/product_workbook.hpp"
#include "uretim/shipping_list.hpp"
#include "uretim/slip_writer.hpp"
#include "lcg.hpp"

namespace varduna::bench {

// Built on the first call and shared by reference afterwards. The order matters: bench_products
// leaves out the last two entries, and generate_day_orders picks by position, so reordering the
// list changes the generated data.
inline const std::vector<std::string>& bench_families() {
    static const std::vector<std::string> families = {"TSA12", "TSA15", "TSA18", "TVR15", "TVR18", "TDA12",
                                                      "KA05",  "KA12",  "DA12",  "MS40",  "KNS20"};
    return families;
}

// The product workbook's view of the families above, the last two missing from it.
inline uretim::ProductMap bench_products() {
    uretim::ProductMap products;
    const std::vector<std::string> measures = {"-", "0.75", "1.25", "2", "2,5"};
    // The fixed seed gives the same products on each call.
    Lcg random(99);
    const auto& families = bench_families();
    // Stops before "MS40" and "KNS20", so orders for these two find no product. Adding 2 on the
    // left, rather than subtracting it from the unsigned size, avoids a wrap-around for a list
    // shorter than two.
    for (std::size_t i = 0; i + 2 < families.size(); ++i) {
        // The index sets the two optional texts: 0 gives "-" and "-", 1 gives "Var" and "Krom", 3
        // gives "Var" and "-". A braced list is evaluated left to right, so the four random draws
        // keep their order.
        products[families[i]] = {"Ürün " + families[i], "-", i % 2 ? "Var" : "-", i % 3 ? "Krom" : "-", "-", "-",
                                 std::to_string(random.next(4)), "", random.pick(measures), random.pick(measures),
                                 random.pick(measures)};
    }
    return products;
}

// The orders follow from the seed and the count alone. All draws come from one generator, so
// adding, removing or moving a draw changes the values that come after it.
inline std::vector<uretim::ShippingOrder> generate_day_orders(std::uint64_t seed, int count) {
    static const std::vector<std::string> variants = {"", "BTG", "BTS", "ATG", "AG", "BS", "DBTG", "B", "A", "X"};
    static const std::vector<std::string> names = {"Tv Ünitesi", "Konsol", "Sehpa", "Kitaplık", "Dresuar",
                                                   "Komodin",    "Şifonyer"};
    static const std::vector<std::string> districts = {
        "Kadıköy", "Beşiktaş", "Üsküdar", "Şişli", "Bakırköy", "Ataşehir", "Maltepe", "Kartal", "Pendik",
        "Çankaya", "Keçiören", "Yenimahalle", "Bornova", "Karşıyaka", "Buca", "Nilüfer", "Osmangazi", "Seyhan",
        "Çukurova", "Muratpaşa", "Konyaaltı", "Selçuklu", "Meram", "Odunpazarı", "Tepebaşı", "İlkadım"};
    static const std::vector<std::string> receivers = {"Ayşe Yılmaz", "Mehmet Öztürk", "Zeynep Çelik",
                                                       "Ali Şahin",   "Fatma Doğan",   "Emre Kılıç"};
    Lcg random(seed);
    std::vector<uretim::ShippingOrder> orders;
    orders.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string& family = random.pick(bench_families());
        // The first variant is empty, so some codes equal their family; otherwise "TSA12" and
        // "BTG" give "TSA12BTG".
        const std::string code = family + random.pick(variants);
        uretim::ShippingOrder o;
        o.sequence = std::to_string(i + 1);
        o.receiver = random.pick(receivers);
        // The width runs from 80 to 160 in steps of 20: a draw of 2 gives 120, as in "TSA12BTG
        // Konsol 120 cm Mat Lake Kapaklı".
        o.product_text = code + " " + random.pick(names) + " " + std::to_string(80 + 20 * random.next(5)) +
                         " cm Mat Lake Kapaklı";
        o.product_code = code;
        // The family without its variant, which is the key bench_products uses.
        o.base_code = family;
        o.district = random.pick(districts);
        o.package_count = std::to_string(1 + random.next(4));
        // Gives ten digits starting with 7. The sum needs 64 bits, hence the ull; nothing prevents
        // two orders from drawing the same code.
        o.shipping_code = std::to_string(7000000000ull + random.next(1000000000));
        o.quantity = 1 + static_cast<std::int32_t>(random.next(3));
        orders.push_back(std::move(o));
    }
    return orders;
}

// Writes one day's workbook. The same orders and products go to all five sheets, and the first
// step that fails throws with its own error text, before anything is saved at the path.
inline void write_bench_slip(const std::string& path, const std::vector<uretim::ShippingOrder>& orders,
                             const uretim::ProductMap& products) {
    auto workbook = platform::WorkbookWriter::create();
    if (!workbook) throw std::runtime_error(workbook.error());
    const auto formats = uretim::make_slip_formats(*workbook);
    // The name serves twice, as the sheet's title and as the argument that tells write_slip_sheet
    // which sheet it is filling.
    for (const char* name : {"Lazer", "Delik", "Paketleme", "Aksesuar", "CAK"}) {
        auto sheet = workbook->add_sheet(name);
        if (!sheet) throw std::runtime_error(sheet.error());
        if (auto written = uretim::write_slip_sheet(*sheet, formats, name, orders, products); !written) {
            throw std::runtime_error(written.error());
        }
    }
    if (auto saved = workbook->save(path); !saved) throw std::runtime_error(saved.error());
}

// The folder of `days` slip workbooks ending on 31.12.2024, each with `orders` orders; made once.
inline std::filesystem::path slip_history_folder(int days, int orders) {
    // Both sizes are in the name, so 365 days of 40 orders ("365x40") never share a folder with
    // another size. A change to the generated content does not show in it, and would need a
    // different prefix for old folders not to be reused.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varduna-bench-slips-v2-" + std::to_string(days) + "x" + std::to_string(orders));
    const auto stamp = folder / "complete";
    if (std::filesystem::exists(stamp)) return folder;
    // A folder without the stamp comes from a run that did not finish, so it is removed whole
    // rather than filled up.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto products = bench_products();
    const platform::LocalDate last{2024, 12, 31};
    for (int d = 0; d < days; ++d) {
        // Counts backwards: 0 is 31 December, 1 is 30 December, and 366 days reach 1 January, as
        // 2024 is a leap year. The seed is the day's offset plus one, so the days get different
        // orders.
        const auto date = last.plus_days(-d);
        write_bench_slip((folder / ("uretim_" + date.compact() + ".xlsx")).string(),
                         generate_day_orders(static_cast<std::uint64_t>(d) + 1, orders), products);
    }
    // Must stay last, since the stamp is what lets later runs skip the work. If a slip throws,
    // this line is not reached and the next run starts again.
    std::ofstream(stamp) << "ok\n";
    return folder;
}

}  // namespace varduna::bench
