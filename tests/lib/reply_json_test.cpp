/*
 * Checks that write_reply_json writes compact JSON with keys in the order they were added, and
 * repairs broken UTF-8.
 */
#include "lib/reply_json.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace varduna::lib {
namespace {

TEST(ReplyJson, WritesRecordsCompactlyInKeyOrder) {
    Json record;
    record["basarili"] = true;
    record["mesaj"] = "7 siparis\n\"islendi\"\t\x01";
    record["toplam_satir"] = 7;
    // A whole double keeps its ".0", unlike the integer 7.
    record["oran"] = 12.0;
    record["eksik"] = -0.25;
    // JSON has no NaN, so null is written.
    record["yok"] = std::numeric_limits<double>::quiet_NaN();
    record["liste"] = Json::array({1e17, 1e-7, 0.1});
    EXPECT_EQ(write_reply_json(record),
              R"({"basarili":true,"mesaj":"7 siparis\n\"islendi\"\t\u0001","toplam_satir":7,"oran":12.0,)"
              R"("eksik":-0.25,"yok":null,"liste":[1e17,1e-7,0.1]})");
}

TEST(ReplyJson, TextsThatAreNotUtf8ReachThePageRepaired) {
    // The literal is split because "\xffb" would be one hex escape.
    EXPECT_EQ(write_reply_json(Json(std::string("a\xff" "b"))), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_EQ(write_reply_json(Json("Çıktı")), "\"Çıktı\"");
}

}  // namespace
}  // namespace varduna::lib
