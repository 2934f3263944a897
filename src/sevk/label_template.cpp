/*
 * Builds label .docx files from the built-in template package with libzip. read_template_entries
 * opens the package from memory and returns its parts, each with its unpacked bytes and a shared
 * hold on the open archive. write_label_file assembles a new ZIP in memory from those parts and
 * the label's main document, then writes the result to disk. libzip reads added sources only at
 * zip_close, so the entries, their package and the document text must stay alive and unchanged
 * until then.
 */
#include "sevk/label_template.hpp"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/paths.hpp"

namespace varduna::sevk {

namespace {

struct ArchiveCloser {
    // zip_discard drops the archive without writing it, which suits both the read-only package and
    // a new archive abandoned on an error path.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct SourceFreer {
    // Sources are reference-counted, so this gives up one reference, and the source lives on while
    // an archive holds another.
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

std::string error_text(zip_error_t* error) {
    // The text must be copied before zip_error_fini, which may free the storage behind it. The
    // error is finished afterwards, so call this once for each initialised error.
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

std::filesystem::path native_path(std::string_view utf8) {
    // Going through u8string makes the path read the bytes as UTF-8; a plain char string would be
    // taken in the system code page on Windows and spoil Turkish letters.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Everything the in-memory archive holds after it is finished.
std::expected<std::vector<std::uint8_t>, std::string> source_bytes(zip_source_t* source) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || zip_source_open(source) < 0)
        return std::unexpected(zip_error_strerror(zip_source_error(source)));
    std::vector<std::uint8_t> bytes(stat.size);
    const zip_int64_t read = zip_source_read(source, bytes.data(), bytes.size());
    // Closed before the result is judged, so the failure path leaves no open source. A short read
    // counts as a failure too.
    zip_source_close(source);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        return std::unexpected(zip_error_strerror(zip_source_error(source)));
    return bytes;
}

}  // namespace

std::expected<std::vector<TemplateEntry>, std::string> read_template_entries() {
    const auto package = label_template_package();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes: they belong to the package and must outlive the
    // archive.
    Source source(zip_source_buffer_create(package.data(), package.size(), 0, &error));
    if (!source) return std::unexpected("Template ZIP okunamadı: " + error_text(&error));
    // Shared because each entry stores a copy of this pointer; the package stays open until the
    // last entry is gone.
    std::shared_ptr<zip_t> archive(zip_open_from_source(source.get(), ZIP_RDONLY, &error), ArchiveCloser());
    if (!archive) return std::unexpected("Template ZIP okunamadı: " + error_text(&error));
    zip_source_keep(source.get());  // the archive holds a reference of its own now

    std::vector<TemplateEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), index, 0));
        if (!file)
            return std::unexpected(std::string("Template dosyası okunamadı: ") +
                                   zip_strerror(archive.get()));
        const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (name == nullptr)
            return std::unexpected(std::string("Template dosyası okunamadı: ") +
                                   zip_strerror(archive.get()));
        // write_label_file adds its own part under this name, and libzip refuses a second entry of
        // the same name unless told to overwrite.
        if (std::string_view(name) == "word/document.xml") continue;
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The size sets the buffer length below, so it may be used only when libzip marks it as
        // known.
        if (zip_stat_index(archive.get(), index, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE))
            return std::unexpected(std::string("Template verisi okunamadı: ") +
                                   zip_strerror(archive.get()));
        // The index is the position in the package, not in the returned vector; the two differ
        // after the skipped main document.
        TemplateEntry entry{name, std::vector<std::uint8_t>(stat.size), archive, static_cast<std::uint64_t>(index)};
        const zip_int64_t read = zip_fread(file.get(), entry.data.data(), entry.data.size());
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            return std::unexpected(std::string("Template verisi okunamadı: ") +
                                   zip_file_strerror(file.get()));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::expected<void, std::string> write_label_file(std::string_view folder, std::string_view file_name,
                                                  const std::vector<TemplateEntry>& entries,
                                                  std::string_view document) {
    const std::string path = platform::join(folder, file_name);
    std::ofstream out(native_path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return std::unexpected("Dosya oluşturulamadı: " + std::string(file_name) + " - " +
                               std::strerror(errno));

    // The archive is built in memory and then written out in one go.
    zip_error_t error;
    zip_error_init(&error);
    // A null buffer of length 0 makes an empty in-memory source that grows as the archive is
    // written into it.
    Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) return std::unexpected("ZIP yazma hatası: " + error_text(&error));
    Archive archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive) return std::unexpected("ZIP yazma hatası: " + error_text(&error));
    // Opening handed the first reference to the archive, and zip_close gives that one up. The
    // extra reference keeps the finished bytes readable for source_bytes.
    zip_source_keep(target.get());

    const std::time_t now = std::time(nullptr);
    auto add = [&](std::string_view name, zip_source_t* source) -> std::expected<void, std::string> {
        // A null source means that creating it failed and left its error in the archive, so it
        // takes the same error path as a failed add.
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive.get(), std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over a source only when the add succeeds, so a refused one must be
            // freed here and an accepted one must not.
            if (source != nullptr) zip_source_free(source);
            return std::unexpected(std::string("ZIP yazma hatası: ") + zip_strerror(archive.get()));
        }
        // A copied entry would keep the package's time; every entry carries the moment of writing.
        if (zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), now, 0) < 0)
            return std::unexpected(std::string("ZIP yazma hatası: ") + zip_strerror(archive.get()));
        return {};
    };
    for (const auto& entry : entries) {
        // With ZIP_FL_COMPRESSED, start 0 and length -1, the whole entry is taken over in its
        // packed form. The other branch refers to entry.data without copying it.
        zip_source_t* source =
            entry.package ? zip_source_zip(archive.get(), entry.package.get(), entry.index, ZIP_FL_COMPRESSED, 0, -1)
                          : zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        if (auto added = add(entry.entry_name, source); !added) return added;
    }
    if (auto added = add("word/document.xml", zip_source_buffer(archive.get(), document.data(), document.size(), 0));
        !added)
        return added;

    // The parts are read and packed here, so their errors surface now. On failure the archive
    // still exists, which lets its error be read and the deleter discard it.
    if (zip_close(archive.get()) < 0)
        return std::unexpected(std::string("ZIP kapatma hatası: ") + zip_strerror(archive.get()));
    archive.release();  // zip_close freed it

    auto bytes = source_bytes(target.get());
    if (!bytes) return std::unexpected("ZIP kapatma hatası: " + bytes.error());
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffer, so the check has to follow it to catch a failure in the last
    // bytes, such as a full disk.
    out.close();
    if (!out) return std::unexpected(std::string("ZIP yazma hatası: ") + std::strerror(errno));
    return {};
}

}  // namespace varduna::sevk
