// Registers the printer, printing and preview commands with the bridge.
#include "lib/bridge.hpp"
#include "sevk/label_preview.hpp"
#include "sevk/label_print.hpp"
#include "sevk/printer_list.hpp"
#include "sevk/printer_status.hpp"

namespace varduna::lib {
namespace {

// The error has to be handled first, because dereferencing a result that holds an error is
// undefined behaviour.
std::expected<Json, std::string> text_reply(std::expected<std::string, std::string> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return Json(std::move(*result));
}

}  // namespace

// The handlers read their arguments by position, so the order in which the caller sends them is
// part of each command's contract. Failures travel back as the error text and are not thrown.
void register_printer_commands(Bridge& bridge) {
    bridge.register_body("yazici_listele_cmd", [](const Args&) -> std::expected<Json, std::string> {
        auto printers = sevk::list_printers();
        if (!printers) return std::unexpected(std::move(printers.error()));
        // Created as an array before the loop, so a machine without printers is answered with []
        // and not with null.
        Json list = Json::array();
        for (const auto& printer : *printers) list.push_back(sevk::to_json(printer));
        return list;
    });
    bridge.register_body("yazici_durum_kontrol_cmd", [](const Args& args) {
        return text_reply(sevk::check_printer_status(args.text(0)));
    });
    bridge.register_body("barkod_yazdir_cmd", [](const Args& args) {
        return text_reply(sevk::print_labels(args.text(0), args.text(1)));
    });
    bridge.register_body("barkod_onizle_cmd", [](const Args& args) {
        return text_reply(sevk::preview_label(args.text(0)));
    });
}

}  // namespace varduna::lib
