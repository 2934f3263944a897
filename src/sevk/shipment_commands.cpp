// Registers the shipment merge and label document commands with the bridge.
#include "sevk/shipment_commands.hpp"

#include <fmt/format.h>

#include "lib/bridge.hpp"
#include "platform/files.hpp"
#include "sevk/label_document_generator.hpp"
#include "sevk/shipment_merge.hpp"

namespace varduna::sevk {

std::expected<ShipmentResult, std::string> tevo_sevk_olustur(const std::vector<std::string>& dosyalar,
                                                             const std::optional<std::string>& cikanDizin) {
    if (dosyalar.empty()) return std::unexpected("Lutfen en az bir TedarikciSiparisi_*.xlsx dosyasi secin.");
    // Every path is checked before the merge starts, so a missing file ends the command before a
    // folder is created or a workbook written.
    for (const auto& path : dosyalar)
        if (!platform::path_exists(path))
            return std::unexpected(fmt::format("Secilen TEVO siparis dosyasi bulunamadi.\nDosya: {}", path));

    const auto outcome = merge_supplier_orders(dosyalar, cikanDizin);
    if (!outcome) return std::unexpected(outcome.error());
    ShipmentResult result;
    // Skipped duplicates are mentioned only when there are some: 3 merged and 2 duplicates give "3
    // TEVO sipariş dosyası eklendi, 2 mükerrer atlandı".
    result.mesaj = outcome->duplicates > 0
                       ? fmt::format("{} TEVO sipariş dosyası eklendi, {} mükerrer atlandı", outcome->merged,
                                     outcome->duplicates)
                       : fmt::format("{} TEVO sipariş dosyası birleştirildi", outcome->merged);
    // When nothing was merged, this is the path the merge had chosen, and no file was written
    // there.
    result.cikan_dosya = outcome->output_path;
    result.toplam_dosya = outcome->merged;
    return result;
}

}  // namespace varduna::sevk

namespace varduna::lib {

void register_shipment_commands(Bridge& bridge) {
    bridge.register_body("tevo_sevk_olustur", [](const Args& a) -> std::expected<Json, std::string> {
        // The second argument may be absent; the merge then uses its default output folder.
        auto result = sevk::tevo_sevk_olustur(a.text_list(0), a.optional_text(1));
        if (!result) return std::unexpected(result.error());
        // The conversion goes through the to_json overload declared beside ShipmentResult, which
        // sets the keys of the reply.
        return Json(*result);
    });
    // Builds one handler body for both label commands, which differ only in the flag. The flag is
    // captured by value because the returned handler outlives this call; a reference would dangle.
    const auto labels = [](bool test) {
        return [test](const Args& a) -> std::expected<Json, std::string> {
            auto summary = sevk::write_barcode_labels(a.text(0), a.text(1), test);
            if (!summary) return std::unexpected(summary.error());
            return Json(*summary);
        };
    };
    bridge.register_body("tevo_barkod_olustur_cmd", labels(false));
    bridge.register_body("tevo_barkod_test_cmd", labels(true));
}

}  // namespace varduna::lib
