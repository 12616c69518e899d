/*
 * Reads and builds zip archives through libzip, with its handles held in the two Impl structs so
 * that they are released on every exit, exceptions included. A reader is opened from a file or
 * from bytes, has its index checked once, and then serves entries by index, which Locate finds
 * from a name. A writer collects entries with Add and produces the archive in Finish, which may be
 * called once. In both memory cases libzip works on buffers that Impl owns, so Impl must outlive
 * the libzip handle.
 */
#include "engine/assets/ZipArchive.h"

#include "engine/core/Errors.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <sys/stat.h>

namespace engine::detail {

namespace {

std::string ErrorText(int code) {
    // libzip gives text for an error struct, not for a bare code, so a temporary one is filled.
    // The text is copied before zip_error_fini releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Copies the message and leaves the error struct to its owner.
std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// Reading never trusts a recorded size for more than this much up-front memory.
constexpr uint64_t kMaxReserve = 16u << 20;

} // namespace

struct ZipReader::Impl {
    Bytes memory; // the archive for memory readers; libzip reads it in place
    zip_t* archive = nullptr;
    // The destructor body runs before the members are destroyed, so the archive is closed while
    // its bytes still exist.
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
ZipReader::~ZipReader() = default;

std::unique_ptr<ZipReader> ZipReader::OpenFile(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        // The libzip code decides the exception: a missing file and a failed open, read or seek
        // concern the file, and any other code is reported as bad content.
        if (code == ZIP_ER_NOENT) throw FileNotFoundException("cannot open \"" + path + "\": no such file", ENOENT);
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK)
            throw IOError("cannot open \"" + path + "\": " + ErrorText(code), errno);
        throw InvalidDataException("\"" + path + "\" is not a readable zip archive: " + ErrorText(code));
    }
    auto impl = std::make_unique<Impl>();
    impl->archive = archive;
    // The constructor is private, out of reach of make_unique. From here on the reader owns the
    // archive, so a throw below closes it.
    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(impl)));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw IOError("cannot open \"" + path + "\": " + std::strerror(errno), errno);
    reader->CheckIndex(static_cast<uint64_t>(st.st_size), "\"" + path + "\"");
    return reader;
}

std::unique_ptr<ZipReader> ZipReader::OpenMemory(Bytes bytes) {
    auto impl = std::make_unique<Impl>();
    // The bytes move into Impl before their address is taken. Impl lives on the heap, so passing
    // its unique_ptr on later does not disturb the buffer libzip points to.
    impl->memory = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    // libzip needs a non-null buffer even for an empty archive.
    static const uint8_t kEmpty = 0;
    const void* data = impl->memory.empty() ? &kEmpty : impl->memory.data();
    // The 0 tells libzip not to free the data, which belongs to Impl.
    zip_source_t* source = zip_source_buffer_create(data, impl->memory.size(), 0, &error);
    if (!source) {
        std::string why = ErrorText(&error);
        zip_error_fini(&error);
        throw InvalidDataException("cannot read zip from memory: " + why);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        std::string why = ErrorText(&error);
        // A successful open hands the source to the archive; after a failed one it is still ours
        // to free.
        zip_source_free(source);
        zip_error_fini(&error);
        throw InvalidDataException("not a readable zip archive: " + why);
    }
    zip_error_fini(&error);
    impl->archive = archive;
    // Taken now because impl is empty once it has moved into the reader.
    const uint64_t fileBytes = impl->memory.size();
    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(impl)));
    reader->CheckIndex(fileBytes, "the zip in memory");
    return reader;
}

void ZipReader::CheckIndex(uint64_t fileBytes, const std::string& what) const {
    // Every entry takes a central directory record and a local header: 46 + 30 bytes at least.
    constexpr uint64_t kMinBytesPerEntry = 76;
    constexpr uint64_t kMaxDeflateRatio = 1032;
    const int64_t count = entryCount();
    // A file of 7600 bytes may claim 100 entries at most, one of 7599 bytes 99. The test comes
    // before the loop, so a huge false count costs no time.
    if (count < 0 || static_cast<uint64_t>(count) > fileBytes / kMinBytesPerEntry)
        throw InvalidDataException(what + " is refused: its index claims " + std::to_string(count) +
                                   " entries, more than " + std::to_string(fileBytes) + " bytes can hold");
    uint64_t total = 0;
    for (int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_impl->archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            throw InvalidDataException(what + " is refused: entry " + std::to_string(i) + " has no readable size");
        // An entry without a known method counts as compressed and gets the ratio limit instead of
        // the equal-size rule.
        const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        // A stored entry must have equal sizes. For a compressed one the 1024 is slack for tiny
        // entries: 10 compressed bytes may claim up to 10 * 1032 + 1024 = 11344 bytes.
        const bool absurd = st.size > kMaxEntryBytes || st.comp_size > fileBytes ||
                            (stored ? st.size != st.comp_size : st.size > st.comp_size * kMaxDeflateRatio + 1024);
        if (absurd)
            throw InvalidDataException(what + " is refused: entry " + std::to_string(i) + " claims " +
                                       std::to_string(st.size) + " bytes from " + std::to_string(st.comp_size) +
                                       " stored bytes");
        // The sum cannot wrap, since each size has passed the entry limit and the total is tested
        // after every addition. Four entries of 256 MiB reach the 1 GiB limit exactly and pass;
        // one more byte is refused.
        total += st.size;
        if (total > kMaxTotalBytes)
            throw InvalidDataException(what + " is refused: its entries add up to more than " +
                                       std::to_string(kMaxTotalBytes) + " bytes");
    }
}

int64_t ZipReader::entryCount() const { return zip_get_num_entries(m_impl->archive, 0); }

std::vector<std::string> ZipReader::EntryNames() const {
    std::vector<std::string> names;
    const int64_t n = entryCount();
    names.reserve(static_cast<size_t>(std::max<int64_t>(n, 0)));
    for (int64_t i = 0; i < n; ++i) {
        // A name that cannot be read becomes an empty string, not a gap, so that positions in the
        // list stay equal to entry indexes.
        const char* name = zip_get_name(m_impl->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::optional<int64_t> ZipReader::Locate(const std::string& name) const {
    // c_str() would end at the first NUL, so a name such as "a\0b" would wrongly match the entry
    // "a".
    if (name.find('\0') != std::string::npos) return std::nullopt;
    zip_int64_t index = zip_name_locate(m_impl->archive, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    return index;
}

// A negative index turns into a huge unsigned one, which libzip rejects like any index out of
// range, so both end in the exception.
uint64_t ZipReader::EntrySize(int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_impl->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw InvalidDataException("zip entry " + std::to_string(index) + " has no readable size");
    return st.size;
}

Bytes ZipReader::Read(int64_t index) const {
    const uint64_t expected = EntrySize(index);
    zip_file_t* file = zip_fopen_index(m_impl->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw InvalidDataException("cannot open zip entry " + std::to_string(index) + ": " +
                                   ErrorText(zip_get_error(m_impl->archive)));
    Bytes out;
    // Larger entries grow as their data arrives.
    out.reserve(static_cast<size_t>(std::min(expected, kMaxReserve)));
    uint8_t chunk[64 * 1024];
    // Reads on until libzip returns 0, even once the expected size is reached, because the CRC is
    // checked at the end of the data and a mismatch shows up as a negative count.
    for (;;) {
        zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            std::string why = ErrorText(zip_file_get_error(file));
            zip_fclose(file);
            throw InvalidDataException("damaged zip entry " + std::to_string(index) + ": " + why);
        }
        if (n == 0) break;
        // Tested before the insert, so the output never exceeds the recorded size.
        if (out.size() + static_cast<uint64_t>(n) > expected) {
            zip_fclose(file);
            throw InvalidDataException("zip entry " + std::to_string(index) + " is longer than recorded");
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    zip_fclose(file);
    if (out.size() != expected)
        throw InvalidDataException("zip entry " + std::to_string(index) + " is shorter than recorded");
    return out;
}

struct ZipWriter::Impl {
    zip_source_t* buffer = nullptr; // the archive being written, in memory
    zip_t* archive = nullptr;
    // A list never moves its elements when it grows, so the pointers given to libzip by earlier
    // Add calls stay valid.
    std::list<Bytes> contents;      // libzip reads these when the archive is closed
    bool finished = false;
    ~Impl() {
        // The archive goes first and drops its own hold on the buffer; the second call drops ours.
        // After a successful Finish just the buffer is left to free.
        if (archive) zip_discard(archive);
        if (buffer) zip_source_free(buffer);
    }
};

ZipWriter::ZipWriter() : m_impl(std::make_unique<Impl>()) {
    zip_error_t error;
    zip_error_init(&error);
    m_impl->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!m_impl->buffer) {
        std::string why = ErrorText(&error);
        zip_error_fini(&error);
        throw InvalidOperationException("cannot create an in-memory zip: " + why);
    }
    // ZIP_TRUNCATE starts a new archive instead of trying to parse the empty buffer. If this
    // fails, the source remains ours and Impl frees it.
    m_impl->archive = zip_open_from_source(m_impl->buffer, ZIP_TRUNCATE, &error);
    if (!m_impl->archive) {
        std::string why = ErrorText(&error);
        zip_error_fini(&error);
        throw InvalidOperationException("cannot create an in-memory zip: " + why);
    }
    zip_error_fini(&error);
    // The archive's close must not free the buffer that holds the result.
    zip_source_keep(m_impl->buffer);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Add(const std::string& name, Bytes content, Compression compression) {
    if (m_impl->finished) throw InvalidOperationException("the zip has been finished");
    if (name.empty() || name.find('\0') != std::string::npos) throw ArgumentException("bad zip entry name");
    // The content needs its final place before libzip gets a pointer to it, as it is not read
    // until Finish.
    Bytes& stored = m_impl->contents.emplace_back(std::move(content));
    static const uint8_t kEmpty = 0;
    zip_source_t* source =
        zip_source_buffer(m_impl->archive, stored.empty() ? &kEmpty : stored.data(), stored.size(), 0);
    if (!source) throw InvalidOperationException("cannot add \"" + name + "\" to the zip");
    // Without an overwrite flag libzip refuses a name that is already in the archive, so a
    // duplicate ends in the ArgumentException below.
    zip_int64_t index = zip_file_add(m_impl->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes over the source just when the add succeeds.
        zip_source_free(source);
        throw ArgumentException("cannot add \"" + name + "\" to the zip: " + ErrorText(zip_get_error(m_impl->archive)));
    }
    auto idx = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(m_impl->archive, idx, compression == Compression::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    // 1980-01-01 00:00, the earliest DOS time: the same bytes on every build.
    zip_file_set_dostime(m_impl->archive, idx, 0, (0 << 9) | (1 << 5) | 1, 0);
}

Bytes ZipWriter::Finish() {
    if (m_impl->finished) throw InvalidOperationException("the zip has been finished");
    // Set before closing, so a failed Finish also bars further Add and Finish calls.
    m_impl->finished = true;
    // All compression and writing happens here. On failure the archive handle stays valid and Impl
    // discards it.
    if (zip_close(m_impl->archive) != 0) {
        std::string why = ErrorText(zip_get_error(m_impl->archive));
        throw InvalidOperationException("cannot finish the zip: " + why);
    }
    // A successful zip_close has freed the handle; clearing it keeps the destructor from
    // discarding it again.
    m_impl->archive = nullptr;
    zip_source_t* buffer = m_impl->buffer;
    zip_stat_t st;
    zip_stat_init(&st);
    // The buffer is still alive through the extra reference taken in the constructor and now holds
    // the finished archive.
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
        throw InvalidOperationException("cannot read the finished zip");
    Bytes out(static_cast<size_t>(st.size));
    zip_int64_t n = out.empty() ? 0 : zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    if (n < 0 || static_cast<size_t>(n) != out.size()) throw InvalidOperationException("cannot read the finished zip");
    return out;
}

} // namespace engine::detail
