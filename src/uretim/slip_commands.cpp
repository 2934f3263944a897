// Registers the production slip command with the bridge.
#include "lib/bridge.hpp"
#include "uretim/production_slip.hpp"

namespace varduna::lib {

namespace {

// The keys are spelled out by hand, so a field added to SlipResult reaches the caller only when a
// line is added here.
Json slip_result_json(const uretim::SlipResult& result) {
    Json reply = Json::object();
    reply["basarili"] = result.basarili;
    reply["mesaj"] = result.mesaj;
    reply["cikan_dosya"] = result.cikan_dosya;
    reply["gecmis_dosya"] = result.gecmis_dosya;
    reply["toplam_satir"] = result.toplam_satir;
    reply["eksik_kodlar"] = result.eksik_kodlar;
    return reply;
}

}  // namespace

// Arguments go by position: shipping list, product workbook, then the optional history folder. A
// failure passes on the command's own message text unchanged.
void register_slip_commands(Bridge& bridge) {
    bridge.register_body("uretim_fisi_olustur", [](const Args& args) -> std::expected<Json, std::string> {
        auto result = uretim::uretim_fisi_olustur(args.text(0), args.text(1), args.optional_text(2));
        if (!result) return std::unexpected(result.error());
        return slip_result_json(*result);
    });
}

}  // namespace varduna::lib
