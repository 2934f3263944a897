/*
 * Packs a handful of small files with brotli, puts them in an AssetTable and checks what
 * serve_asset gives back for a request path: the key it settled on, the content type and the
 * unpacked bytes. FakeAssets owns the texts and the packed streams and hands out tables made from
 * its entries, so the tests keep that object alive while they use a table. The last test builds
 * poor tables instead, with no index page, with bytes that are no brotli stream and with a
 * recorded size that is too small, and expects an error from each.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "shell/asset_table.hpp"

namespace varduna::shell {
namespace {

// A small table like the generated one, compressed with brotli here.
class FakeAssets {
public:
    // Works in two passes: the first packs each text, the second builds the entries once stored_
    // has its final size, so no later push_back can move the vectors the entries are made from.
    explicit FakeAssets(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
        for (const auto& [key, text] : files_) {
            // The library's size bound is meant for quality 2 and above, which the 5 used below
            // meets.
            std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
            // Goes in as the room available in out and comes back as the number of bytes written.
            std::size_t size = out.size();
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                  reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
            // Cuts off the unused tail, so the stored stream ends where brotli ended it and
            // carries no zero padding.
            out.resize(size);
            stored_.push_back(std::move(out));
        }
        for (std::size_t i = 0; i < files_.size(); ++i) {
            // The third value is the length of the plain text, not of the packed stream; the last
            // test shows that serving fails when it is too small.
            entries_.push_back({files_[i].first, stored_[i], files_[i].second.size()});
        }
    }
    AssetTable table() const { return AssetTable(entries_); }

private:
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<std::vector<std::uint8_t>> stored_;
    std::vector<EmbeddedAsset> entries_;
};

// The static object is built on first use and lives until the program ends, so a table taken from
// it can be held by any test.
const FakeAssets& page() {
    static const FakeAssets assets({
        {"/index.html", "<!doctype html><title>Varduna Zovev</title>"},
        {"/assets/index-BsJJx3EJ.js", "console.log('page')"},
        {"/assets/index-BxmY0-6-.css", "body{}"},
        {"/varduna.jpg", std::string("\xff\xd8\xff\xe0", 4)},
        {"/vite.svg", "<svg/>"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/about.html", "<p>about</p>"},
        {"/a b.svg", "<svg id='space'/>"},
    });
    return assets;
}

TEST(AssetLookup, FollowsTheRequestRules) {
    const AssetTable table = page().table();
    struct Case {
        std::string request;
        std::string key;
        std::string content_type;
    };
    // Each row is a request, the key expected to answer it and the type that follows from that
    // key. "/docs" has neither an entry of its own nor a "/docs.html", so only "/docs/index.html"
    // can match. "/assets/missing.js" ends up at the page and so is text/html, not a script type.
    // In "/%76ite.svg" the escape 76 is hexadecimal for "v".
    const std::vector<Case> cases{
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/assets/index-BsJJx3EJ.js", "/assets/index-BsJJx3EJ.js", "text/javascript"},
        {"/assets/index-BxmY0-6-.css", "/assets/index-BxmY0-6-.css", "text/css"},
        {"/varduna.jpg", "/varduna.jpg", "image/jpeg"},
        {"/vite.svg", "/vite.svg", "image/svg+xml"},          // unreferenced pictures are served by name
        {"/about", "/about.html", "text/html"},               // ".html" appended
        {"/docs", "/docs/index.html", "text/html"},           // "/index.html" appended
        {"/docs/", "/docs/index.html", "text/html"},          // one trailing "/" removed
        {"/raporlar/uretim", "/index.html", "text/html"},     // unknown paths get the page
        {"/assets/missing.js", "/index.html", "text/html"},
        {"/%76ite.svg", "/vite.svg", "image/svg+xml"},        // percent-escapes decoded
        {"/a%20b.svg", "/a b.svg", "image/svg+xml"},
        {"/%zz", "/index.html", "text/html"},                 // a broken escape finds nothing
        {"/../index.html", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        const auto served = serve_asset(table, c.request);
        // Stops the test on an error, because the lines below read the result's value.
        ASSERT_TRUE(served.has_value()) << c.request;
        EXPECT_EQ(served->key, c.key) << c.request;
        EXPECT_EQ(served->content_type, c.content_type) << c.request;
    }
}

TEST(AssetLookup, ServesThePlainBytes) {
    const auto served = serve_asset(page().table(), "/assets/index-BsJJx3EJ.js");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), "console.log('page')");
}

TEST(AssetLookup, TableWithoutIndexOrWithBrokenStreamIsAnError) {
    const FakeAssets no_index(std::vector<std::pair<std::string, std::string>>{{"/app.js", "x"}});
    // The page is the last resort for unknown paths, so without it even "/" has nothing to return.
    EXPECT_FALSE(serve_asset(no_index.table(), "/").has_value());

    const std::vector<std::uint8_t> garbage{1, 2, 3, 4};
    const std::vector<EmbeddedAsset> broken{{"/index.html", garbage, 10}};
    const auto served = serve_asset(AssetTable(broken), "/");
    ASSERT_FALSE(served.has_value());
    // The error text has to name the entry that failed to unpack.
    EXPECT_NE(served.error().find("/index.html"), std::string::npos);

    // A stream longer than its recorded size is refused, not written past the buffer.
    const FakeAssets real(std::vector<std::pair<std::string, std::string>>{{"/index.html", "0123456789"}});
    // The table has a name so that it outlives this line; entry refers to what find returned from
    // it.
    const AssetTable real_table = real.table();
    const EmbeddedAsset& entry = *real_table.find("/index.html");
    // Reuses the valid stream but records 4 bytes, while the text unpacks to 10.
    const std::vector<EmbeddedAsset> short_size{{"/index.html", entry.stored, 4}};
    EXPECT_FALSE(serve_asset(AssetTable(short_size), "/").has_value());
}

}  // namespace
}  // namespace varduna::shell
