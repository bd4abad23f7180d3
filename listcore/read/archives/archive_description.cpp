#include "listcore/read/archives/archive_description.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "listcore/read/archives/legacy_zip_methods.h"
#include "listcore/read/archives/zip_directory.h"

namespace archives {

namespace {

bool startsWith(std::string_view bytes, std::size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

ArchiveReading notRead(std::string reason) {
    ArchiveReading reading;
    reading.outcome = ArchiveOutcome::notRead;
    reading.reason = std::move(reason);
    return reading;
}

ArchiveReading described(std::string memberName, std::string text) {
    ArchiveReading reading;
    reading.outcome = ArchiveOutcome::described;
    reading.memberName = std::move(memberName);
    reading.text = std::move(text);
    return reading;
}

ArchiveReading noDescription() {
    ArchiveReading reading;
    reading.outcome = ArchiveOutcome::noDescription;
    return reading;
}

std::string tooLarge(std::string_view memberName) { return std::string(memberName) + " is larger than 64 KiB"; }

// --- ZIP, through its directory ------------------------------------------------

// The member a ZIP's directory names as the description: the first top-level
// FILE_ID.DIZ, else the first top-level DESC.SDI.
const ZipMember* descriptionInDirectory(const ZipDirectory& directory) {
    const ZipMember* sdi = nullptr;
    for (const ZipMember& member : directory.members) {
        const DescriptionMember kind = descriptionMemberOf(member.name);
        if (kind == DescriptionMember::fileIdDiz) return &member;
        if (kind == DescriptionMember::descSdi && sdi == nullptr) sdi = &member;
    }
    return sdi;
}

// A ZIP member in LZMA starts with the compressor's version (2 bytes), the
// size of the properties (2) and the properties: a byte of literal and
// position bits, then the dictionary size (4). Archivers use at most 64 MiB,
// 7-Zip's ultra setting included; more than that is no real member.
constexpr std::size_t LZMA_HEADER_BYTES = 9;
constexpr std::uint32_t MAX_LZMA_DICTIONARY_BYTES = 256u << 20;

// The member when this reader decodes it; nullopt for the methods left to
// the general reader (Deflate and the later ones).
std::optional<ArchiveReading> readZipMemberOurselves(const ArchiveBytes& archive, const ZipMember& member) {
    if ((member.flags & ZIP_FLAG_ENCRYPTED) != 0) return notRead(member.name + " is encrypted");
    if (member.method >= ZIP_REDUCED_1 && member.method <= ZIP_REDUCED_4) {
        return notRead(member.name + " is compressed with Reduce, which is not read");
    }
    if (member.method == ZIP_LZMA) {
        // The library's LZMA decoder takes whatever dictionary the member's
        // properties ask for, up to 4 GiB: a lie there is refused first.
        const CompressedMember start = readCompressedStart(archive, member, LZMA_HEADER_BYTES);
        if (start.failure.empty() && start.bytes.size() == LZMA_HEADER_BYTES) {
            const auto byte = [&](std::size_t i) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(start.bytes[i]));
            };
            const std::uint32_t dictionary = byte(5) | (byte(6) << 8) | (byte(7) << 16) | (byte(8) << 24);
            if (dictionary > MAX_LZMA_DICTIONARY_BYTES) {
                return notRead(member.name + ": damaged (an LZMA dictionary of " + std::to_string(dictionary >> 20) +
                               " MiB)");
            }
        }
        return std::nullopt;
    }
    if (member.method != ZIP_STORED && member.method != ZIP_SHRUNK && member.method != ZIP_IMPLODED) {
        return std::nullopt;
    }
    if (member.uncompressedSize > MAX_DESCRIPTION_BYTES) return notRead(tooLarge(member.name));
    // Stored data is its own size; a compressed member is never much larger
    // than what it holds, so more than twice the bound is a lie.
    const std::uint64_t compressedLimit = member.method == ZIP_STORED ? member.uncompressedSize
                                                                      : 2 * MAX_DESCRIPTION_BYTES + 1024;
    CompressedMember compressed = readCompressedMember(archive, member, compressedLimit);
    if (!compressed.failure.empty()) {
        if (compressed.failure == "member too large") {
            return notRead(member.name + ": damaged ZIP directory (sizes do not agree)");
        }
        return notRead(member.name + ": " + compressed.failure);
    }
    const auto size = static_cast<std::size_t>(member.uncompressedSize);
    DecodedMember decoded;
    if (member.method == ZIP_STORED) {
        if (compressed.bytes.size() != size)
            return notRead(member.name + ": damaged ZIP directory (sizes do not agree)");
        decoded.bytes = std::move(compressed.bytes);
    } else if (member.method == ZIP_SHRUNK) {
        decoded = unshrink(compressed.bytes, size);
    } else {
        decoded = explode(compressed.bytes, size, (member.flags & ZIP_FLAG_LARGE_DICTIONARY) != 0,
                          (member.flags & ZIP_FLAG_LITERAL_TREE) != 0);
    }
    if (!decoded.ok()) return notRead(member.name + ": " + decoded.failure);
    if (zipCrc32(decoded.bytes) != member.crc32) return notRead(member.name + ": damaged (its CRC does not match)");
    return described(member.name, std::move(decoded.bytes));
}

// --- Every format, through libarchive -------------------------------------------

// Past this many bytes of a decompressed stream (or of members passed over,
// which a solid archive must unpack), or this many members, the search for
// the description stops: a small archive that unpacks into gigabytes is a
// bomb, not an upload.
constexpr std::int64_t MAX_SCANNED_BYTES = std::int64_t{256} << 20;
constexpr std::size_t MAX_MEMBERS = 1u << 20;
constexpr std::size_t READ_BLOCK_BYTES = 64 * 1024;

struct CallbackState {
    const ArchiveBytes* archive = nullptr;
    std::uint64_t position = 0;
    std::vector<char> block = std::vector<char>(READ_BLOCK_BYTES);
    std::string failure;
};

la_ssize_t readCallback(struct archive* handle, void* data, const void** buffer) {
    auto* state = static_cast<CallbackState*>(data);
    const long long got = state->archive->readAt(state->position, state->block.data(), state->block.size(),
                                                 state->failure);
    if (got < 0) {
        archive_set_error(handle, EIO, "%s", state->failure.c_str());
        return -1;
    }
    state->position += static_cast<std::uint64_t>(got);
    *buffer = state->block.data();
    return static_cast<la_ssize_t>(got);
}

la_int64_t seekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* state = static_cast<CallbackState*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(state->position);
    if (whence == SEEK_END) base = static_cast<la_int64_t>(state->archive->size);
    const la_int64_t target = base + offset;
    if (target < 0) return ARCHIVE_FATAL;
    state->position = static_cast<std::uint64_t>(target);
    return target;
}

la_int64_t skipCallback(struct archive*, void* data, la_int64_t request) {
    auto* state = static_cast<CallbackState*>(data);
    if (request <= 0) return 0;
    const std::uint64_t left = state->archive->size > state->position ? state->archive->size - state->position : 0;
    const auto skipped = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
    state->position += skipped;
    return static_cast<la_int64_t>(skipped);
}

struct ArchiveCloser {
    void operator()(struct archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<struct archive, ArchiveCloser>;

std::string libraryReason(struct archive* handle, std::string_view fallback) {
    const char* text = archive_error_string(handle);
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
}

// A tar archive, plain or in one of the compressed streams.
bool enablesTar(ArchiveFormat format) {
    return format == ArchiveFormat::tar || format == ArchiveFormat::gzip || format == ArchiveFormat::bzip2 ||
           format == ArchiveFormat::xz || format == ArchiveFormat::zstd || format == ArchiveFormat::lzip ||
           format == ArchiveFormat::compress;
}

// Enables the one format (and filter) the first bytes showed; no external
// programs, no formats the file was not recognised as.
void enableFormat(struct archive* handle, ArchiveFormat format) {
    switch (format) {
        case ArchiveFormat::zip:
            archive_read_support_format_zip_seekable(handle);
            break;
        case ArchiveFormat::lha:
            archive_read_support_format_lha(handle);
            break;
        case ArchiveFormat::rar:
            archive_read_support_format_rar(handle);
            archive_read_support_format_rar5(handle);
            break;
        case ArchiveFormat::sevenZip:
            archive_read_support_format_7zip(handle);
            break;
        case ArchiveFormat::cab:
            archive_read_support_format_cab(handle);
            break;
        case ArchiveFormat::gzip:
            archive_read_support_filter_gzip(handle);
            break;
        case ArchiveFormat::bzip2:
            archive_read_support_filter_bzip2(handle);
            break;
        case ArchiveFormat::xz:
            archive_read_support_filter_xz(handle);
            break;
        case ArchiveFormat::zstd:
            archive_read_support_filter_zstd(handle);
            break;
        case ArchiveFormat::lzip:
            archive_read_support_filter_lzip(handle);
            break;
        case ArchiveFormat::compress:
            archive_read_support_filter_compress(handle);
            break;
        default:
            break;
    }
    if (enablesTar(format)) archive_read_support_format_tar(handle);
}

// Reads the current member's data, up to the bound.
std::optional<std::string> readMemberData(struct archive* handle, std::string_view name, std::string& failure) {
    std::string data;
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        const la_ssize_t got = archive_read_data(handle, chunk.data(), chunk.size());
        if (got < 0) {
            failure = std::string(name) + ": " + libraryReason(handle, "damaged member");
            return std::nullopt;
        }
        if (got == 0) return data;
        data.append(chunk.data(), static_cast<std::size_t>(got));
        if (data.size() > MAX_DESCRIPTION_BYTES) {
            failure = tooLarge(name);
            return std::nullopt;
        }
    }
}

ArchiveReading readWithLibrary(const ArchiveBytes& archive, ArchiveFormat format) {
    ArchiveHandle handle(archive_read_new());
    if (!handle) return notRead("out of memory");
    enableFormat(handle.get(), format);
    CallbackState state;
    state.archive = &archive;
    archive_read_set_read_callback(handle.get(), readCallback);
    archive_read_set_seek_callback(handle.get(), seekCallback);
    archive_read_set_skip_callback(handle.get(), skipCallback);
    archive_read_set_callback_data(handle.get(), &state);
    if (archive_read_open1(handle.get()) != ARCHIVE_OK) {
        // A compressed stream that holds no tar archive is one compressed
        // file (README.GZ), not an archive.
        const bool compressedFile = format != ArchiveFormat::tar && enablesTar(format) &&
                                    archive_errno(handle.get()) == EILSEQ;  // libarchive's file-format error on Linux
        if (compressedFile) return ArchiveReading{};
        return notRead(libraryReason(handle.get(), "not a readable archive"));
    }

    std::optional<ArchiveReading> descSdi;
    // A ZIP passes over members by its directory, without unpacking them.
    const bool passingOverUnpacks = format != ArchiveFormat::zip;
    std::int64_t passedOver = 0;
    for (std::size_t members = 0;; ++members) {
        if (members >= MAX_MEMBERS || archive_filter_bytes(handle.get(), 0) > MAX_SCANNED_BYTES ||
            passedOver > MAX_SCANNED_BYTES) {
            if (descSdi) return *descSdi;
            return notRead("too large to search for a description");
        }
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            if (descSdi) return *descSdi;
            return notRead(libraryReason(handle.get(), "damaged archive"));
        }
        const char* path = archive_entry_pathname(entry);
        if (path == nullptr) continue;
        const std::string name(path);
        const DescriptionMember kind = descriptionMemberOf(name);
        const bool wanted = kind != DescriptionMember::none && archive_entry_filetype(entry) == AE_IFREG &&
                            !(kind == DescriptionMember::descSdi && descSdi);
        if (!wanted) {
            if (passingOverUnpacks && archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0) {
                passedOver += archive_entry_size(entry);
            }
            continue;
        }

        ArchiveReading reading;
        if (archive_entry_is_encrypted(entry) != 0) {
            reading = notRead(name + " is encrypted");
        } else if (archive_entry_size_is_set(entry) != 0 &&
                   archive_entry_size(entry) > static_cast<la_int64_t>(MAX_DESCRIPTION_BYTES)) {
            reading = notRead(tooLarge(name));
        } else {
            std::string failure;
            std::optional<std::string> data = readMemberData(handle.get(), name, failure);
            reading = data ? described(name, std::move(*data)) : notRead(failure);
        }
        if (kind == DescriptionMember::fileIdDiz) return reading;
        descSdi = std::move(reading);
    }
    if (descSdi) return *descSdi;
    return noDescription();
}

ArchiveReading readZip(const ArchiveBytes& archive) {
    const ZipDirectory directory = readZipDirectory(archive);
    if (directory.failure.empty()) {
        const ZipMember* member = descriptionInDirectory(directory);
        if (member == nullptr) return noDescription();
        if (std::optional<ArchiveReading> reading = readZipMemberOurselves(archive, *member)) return *reading;
    }
    // Deflate and the later methods, and directories this reader does not
    // follow (Zip64, damage the library may read past).
    return readWithLibrary(archive, ArchiveFormat::zip);
}

}  // namespace

ArchiveFormat formatFromFirstBytes(std::string_view b) {
    if (startsWith(b, 0, "PK\x03\x04") || startsWith(b, 0, "PK\x05\x06") || startsWith(b, 0, "PK\x07\x08")) {
        return ArchiveFormat::zip;
    }
    if (startsWith(b, 0, "Rar!\x1a\x07")) return ArchiveFormat::rar;
    if (startsWith(b, 0, "7z\xBC\xAF\x27\x1C")) return ArchiveFormat::sevenZip;
    if (startsWith(b, 0, std::string_view("MSCF\0\0\0\0", 8))) return ArchiveFormat::cab;
    // An LHA header: its size, a checksum, then the method "-lh5-" or "-lz4-".
    if (b.size() >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-') {
        return ArchiveFormat::lha;
    }
    if (startsWith(b, 257, "ustar")) return ArchiveFormat::tar;
    if (startsWith(b, 0, "\x1F\x8B\x08")) return ArchiveFormat::gzip;
    if (b.size() >= 4 && startsWith(b, 0, "BZh") && b[3] >= '1' && b[3] <= '9') return ArchiveFormat::bzip2;
    if (startsWith(b, 0,
                   std::string_view("\xFD"
                                    "7zXZ\0",
                                    6)))
        return ArchiveFormat::xz;
    if (startsWith(b, 0, "\x28\xB5\x2F\xFD")) return ArchiveFormat::zstd;
    if (startsWith(b, 0, "LZIP")) return ArchiveFormat::lzip;
    if (startsWith(b, 0, "\x1F\x9D")) return ArchiveFormat::compress;
    if (startsWith(b, 0, "\x60\xEA")) return ArchiveFormat::arj;
    if (startsWith(b, 20, "\xDC\xA7\xC4\xFD")) return ArchiveFormat::zoo;
    if (startsWith(b, 7, "**ACE**")) return ArchiveFormat::ace;
    // ARC: a marker byte, a method of 1 to 20, then a member name of up to
    // 12 characters ended by a zero.
    if (b.size() >= 15 && b[0] == '\x1A' && b[1] >= 1 && b[1] <= 20) {
        const std::string_view name = b.substr(2, 13);
        const std::size_t end = name.find('\0');
        if (end != std::string_view::npos && end > 0) {
            bool printable = true;
            for (std::size_t i = 0; i < end; ++i) printable = printable && name[i] > ' ' && name[i] < '\x7F';
            if (printable) return ArchiveFormat::arc;
        }
    }
    return ArchiveFormat::none;
}

std::string_view formatName(ArchiveFormat format) {
    switch (format) {
        case ArchiveFormat::none:
            return "unknown";
        case ArchiveFormat::zip:
            return "ZIP";
        case ArchiveFormat::lha:
            return "LHA";
        case ArchiveFormat::rar:
            return "RAR";
        case ArchiveFormat::sevenZip:
            return "7z";
        case ArchiveFormat::cab:
            return "CAB";
        case ArchiveFormat::tar:
            return "tar";
        case ArchiveFormat::gzip:
            return "tar.gz";
        case ArchiveFormat::bzip2:
            return "tar.bz2";
        case ArchiveFormat::xz:
            return "tar.xz";
        case ArchiveFormat::zstd:
            return "tar.zst";
        case ArchiveFormat::lzip:
            return "tar.lz";
        case ArchiveFormat::compress:
            return "tar.Z";
        case ArchiveFormat::arj:
            return "ARJ";
        case ArchiveFormat::arc:
            return "ARC";
        case ArchiveFormat::zoo:
            return "ZOO";
        case ArchiveFormat::ace:
            return "ACE";
    }
    return "unknown";
}

DescriptionMember descriptionMemberOf(std::string_view memberName) {
    // The names as nearly every archive spells them, asked for once a file
    // by a run that finds its descriptions in the cache.
    if (memberName == "FILE_ID.DIZ") return DescriptionMember::fileIdDiz;
    if (memberName == "DESC.SDI") return DescriptionMember::descSdi;
    while (startsWith(memberName, 0, "./") || startsWith(memberName, 0, "/")) {
        memberName.remove_prefix(memberName.front() == '/' ? 1 : 2);
    }
    if (memberName.find_first_of("/\\") != std::string_view::npos) return DescriptionMember::none;
    if (equalsIgnoringCase(memberName, "FILE_ID.DIZ")) return DescriptionMember::fileIdDiz;
    if (equalsIgnoringCase(memberName, "DESC.SDI")) return DescriptionMember::descSdi;
    return DescriptionMember::none;
}

ArchiveReading readArchiveDescription(const ArchiveBytes& archive) {
    std::string first(static_cast<std::size_t>(std::min<std::uint64_t>(archive.size, 512)), '\0');
    std::string failure;
    const long long got = archive.readAt(0, first.data(), first.size(), failure);
    if (got < 0) return notRead(failure);
    first.resize(static_cast<std::size_t>(got));

    ArchiveFormat format = formatFromFirstBytes(first);
    // A self-extracting ZIP: an MS-DOS program with a ZIP directory at its end.
    if (format == ArchiveFormat::none && startsWith(first, 0, "MZ") && readZipDirectory(archive).failure.empty()) {
        format = ArchiveFormat::zip;
    }
    switch (format) {
        case ArchiveFormat::none:
            return ArchiveReading{};
        case ArchiveFormat::zip:
            return readZip(archive);
        case ArchiveFormat::arj:
        case ArchiveFormat::arc:
        case ArchiveFormat::zoo:
        case ArchiveFormat::ace:
            return notRead(std::string(formatName(format)) + " archives are not read");
        default:
            return readWithLibrary(archive, format);
    }
}

}  // namespace archives
