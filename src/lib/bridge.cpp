/*
 * Answers named requests by joining two tables: the fixed command table, which says which
 * arguments a command takes, and the bodies registered in a Bridge, which do the work.
 * invoke_handler finds the command and its body, decodes the arguments in table order, runs the
 * body and passes one reply to the callback. Argument errors, message texts from a body and
 * standard exceptions thrown by it all become rejections. Bodies have to be registered before
 * requests arrive, since a command without one is reported as not handled.
 */
#include "lib/bridge.hpp"

#include "lib/reply_json.hpp"
#include "platform/debug_quoted.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <stdexcept>

namespace varduna::lib {
namespace {

using enum ArgKind;

// The kind and value found, as named in "invalid type" causes.
std::string unexpected_value(const Json& value) {
    // Signed and unsigned integers are separate types in the JSON library, and each is read with
    // its own width so that large unsigned values are not turned negative. Objects fall to the
    // default and are called "map".
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", format_json_double(value.get<double>()));
        case Json::value_t::string: return "string " + platform::debug_quoted(value.get<std::string>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::binary: return "byte array";
        default: return "map";
    }
}

// The number 5 under a text key gives "invalid type: integer `5`, expected a string".
std::string invalid_type(const Json& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", unexpected_value(found), expected);
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

// Decodes the command's keys in table order; the first failing key gives the rejection text.
std::expected<Args, std::string> decode(const CommandSpec& spec, const Request& request) {
    // Value i belongs to spec.args[i]. Bodies read their arguments by that index, so each key must
    // add exactly one value, even when an optional one is absent.
    std::vector<ArgValue> values;
    values.reserve(spec.args.size());
    for (const ArgSpec& arg : spec.args) {
        // The test sits inside the loop, so a command without arguments, such as
        // yazici_listele_cmd, also accepts a byte body.
        if (std::holds_alternative<RawBody>(request.args)) {
            return std::unexpected(invalid_args(arg.key, spec.name, fmt::format(
                "command {} expected a value for key {} but the IPC call used a bytes payload", spec.name, arg.key)));
        }
        // JSON that is not an object leaves `found` null and is treated as if the key were absent.
        // Keys that the command does not list are ignored.
        const Json& object = std::get<Json>(request.args);
        const Json* found = nullptr;
        if (object.is_object()) {
            if (auto it = object.find(arg.key); it != object.end()) found = &*it;
        }
        const auto fail = [&](std::string cause) { return std::unexpected(invalid_args(arg.key, spec.name, cause)); };
        switch (arg.kind) {
            case optional_text:
                // A missing key and an explicit null both give an empty optional. The optional
                // type is spelled out so that the variant holds the alternative that
                // Args::optional_text reads.
                if (found == nullptr || found->is_null()) { values.emplace_back(std::optional<std::string>{}); break; }
                if (!found->is_string()) return fail(invalid_type(*found, "a string"));
                values.emplace_back(std::optional<std::string>{found->get<std::string>()});
                break;
            case text:
                // Only an absent key counts as missing. A null is present and fails the next test
                // with "invalid type: null, expected a string"; an empty string is accepted.
                if (found == nullptr) return fail(fmt::format("command {} missing required key {}", spec.name, arg.key));
                if (!found->is_string()) return fail(invalid_type(*found, "a string"));
                values.emplace_back(found->get<std::string>());
                break;
            case text_list: {
                if (found == nullptr) return fail(fmt::format("command {} missing required key {}", spec.name, arg.key));
                if (!found->is_array()) return fail(invalid_type(*found, "a sequence"));
                std::vector<std::string> list;
                list.reserve(found->size());
                for (const Json& element : *found) {
                    // One element that is not a string rejects the whole request, and the cause
                    // names that element's value but not its position. An empty array is valid and
                    // gives an empty list.
                    if (!element.is_string()) return fail(invalid_type(element, "a string"));
                    list.push_back(element.get<std::string>());
                }
                values.emplace_back(std::move(list));
                break;
            }
        }
    }
    return Args(std::move(values));
}

const CommandSpec* find_command(std::string_view name) {
    for (const CommandSpec& spec : command_table()) {
        // The pointer refers to an element of the static table, so it stays valid after the call.
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
    // The order of the keys is a contract with the bodies: for barkod_yazdir_cmd, args.text(0) is
    // "yazici" and args.text(1) is "dosya". Moving a key or changing its kind means changing the
    // body as well.
    static const std::vector<CommandSpec> table = {
        {"dosya_ac", {{"dosya", text}}},
        {"dosya_var_mi", {{"dosya", text}}},
        {"tevo_sevk_olustur", {{"dosyalar", text_list}, {"cikanDizin", optional_text}}},
        {"barkod_yazdir_cmd", {{"yazici", text}, {"dosya", text}}},
        {"barkod_onizle_cmd", {{"dosya", text}}},
        {"uretim_raporu_oku", {{"urunBilgileri", optional_text}}},
        {"yazici_listele_cmd", {}},
        {"uretim_fisi_olustur", {{"kargoDosya", text}, {"urunDosya", text}, {"gecmisDizin", optional_text}}},
        {"tevo_barkod_test_cmd", {{"sevkDosya", text}, {"cikanKlasor", text}}},
        {"dosyayi_panoya_kopyala", {{"dosya", text}}},
        {"tevo_barkod_olustur_cmd", {{"sevkDosya", text}, {"cikanKlasor", text}}},
        {"uretim_raporu_oku_tarih", {{"tarih", text}, {"urunBilgileri", optional_text}}},
        {"yazici_durum_kontrol_cmd", {{"yaziciAdi", text}}},
        {"uretim_raporu_oku_klasor", {{"kaynakKlasor", text}, {"urunBilgileri", optional_text}}},
        {"tevo_raporu_oku_klasor_cmd", {{"kaynakKlasor", text}, {"urunBilgileri", optional_text}}},
        {"uretim_raporu_oku_tarih_araligi",
         {{"baslangicTarih", text}, {"bitisTarih", text}, {"urunBilgileri", optional_text}}},
        {"uretim_raporu_oku_tarih_araligi_klasor",
         {{"baslangicTarih", text}, {"bitisTarih", text}, {"kaynakKlasor", text}, {"urunBilgileri", optional_text}}},
    };
    return table;
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

Bridge Bridge::with_all_commands() {
    Bridge bridge;
    register_file_commands(bridge);
    register_slip_commands(bridge);
    register_report_commands(bridge);
    register_shipment_commands(bridge);
    register_printer_commands(bridge);
    return bridge;
}

void Bridge::register_body(std::string_view name, CommandBody body) {
    // A misspelled name fails at registration; without this test the body would be stored but
    // never reached, because invoke_handler looks in the command table first.
    if (find_command(name) == nullptr) throw std::logic_error(fmt::format("{} is not a command", name));
    for (auto& [registered, existing] : bodies_) {
        // A second registration replaces the first, so bodies_ holds at most one entry per name.
        if (registered == name) { existing = std::move(body); return; }
    }
    bodies_.emplace_back(std::string(name), std::move(body));
}

bool Bridge::invoke_handler(const Request& request, const std::function<void(Reply)>& respond) const {
    const CommandSpec* spec = find_command(request.name);
    if (spec == nullptr) return false;
    const CommandBody* body = nullptr;
    for (const auto& [registered, candidate] : bodies_) {
        // `body` points into bodies_, so register_body must not run on this bridge during a call:
        // growing the vector would leave the pointer dangling.
        if (registered == request.name) body = &candidate;
    }
    if (body == nullptr) return false;  // a command whose subsystem is not built answers as unknown

    auto args = decode(*spec, request);
    if (!args) {
        // The body has not run at this point, so a request with bad arguments has no effect beyond
        // its rejection. The request still counts as handled, hence true.
        respond(Reply{false, Json(args.error())});
        return true;
    }
    std::expected<Json, std::string> result;
    // Only the body is guarded. A wrong index or kind in a body throws from Args and ends up here
    // as a rejection, while an exception from `respond` goes on to the caller.
    try {
        result = (*body)(*args);
    } catch (const std::exception& fault) {
        // A body reports its failures as texts; anything thrown is a fault of ours, not a crash.
        result = std::unexpected(fmt::format("Beklenmeyen hata: {}", fault.what()));
    }
    if (result) respond(Reply{true, std::move(*result)});
    else respond(Reply{false, Json(std::move(result.error()))});
    return true;
}

std::optional<Reply> Bridge::call(const Request& request) const {
    std::optional<Reply> reply;
    // Capturing the local by reference works because invoke_handler calls `respond` before it
    // returns and does not keep it.
    if (!invoke_handler(request, [&](Reply r) { reply = std::move(r); })) return std::nullopt;
    return reply;
}

}  // namespace varduna::lib
