#include "listcore/outputs/html_site.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "listcore/format/list_text.h"
#include "listcore/outputs/html_output.h"
#include "listcore/outputs/html_site_assets.h"
#include "listcore/outputs/new_list_output.h"
#include "runtime/dos/dos_errors.h"
#include "runtime/dos/dos_time.h"
#include "runtime/dos/file_digest.h"
#include "runtime/dos/text_file.h"
#include "runtime/process/process.h"
#include "runtime/process/worker_threads.h"
#include "runtime/text/escaping.h"

namespace listcore {

// An area as the main thread hands it over: its files packed into one text,
// and what writing its pages made of it for the search and the new files.
struct HtmlSite::Area final : AreaAhead {
    struct File {
        std::uint64_t size;
        std::uint32_t dateTime;
        std::uint32_t nameLength;
        std::uint32_t lineCount;
    };
    std::int64_t sequence = 0;  // 0.. in the order listed
    int number = 0;
    std::string name;   // code page 437
    std::string title;  // "Area N: name"
    std::vector<File> files;
    std::string text;  // each file's name, then its description lines
    // Each line's length in text, with UTF8_LINE set for a line kept in
    // UTF-8 as read rather than in code page 437.
    std::vector<std::uint32_t> lineLengths;
    std::vector<DescriptionText> lineViews;  // the file being read back, kept to reuse its room
    AreaTotals totals;

    // Made with its pages.
    std::vector<std::int64_t> partFirstRows;  // each page's first row, counting from 1
    std::string search;                       // a record per file, each ending at searchEnds[i]
    std::vector<std::size_t> searchEnds;
    std::string fresh;  // a row per new file, each ending at freshEnds[i]
    std::vector<std::size_t> freshEnds;
    std::uint64_t freshBytes = 0;

    // Yesterday's pages: what they would be made from today (empty until
    // known, or where there is no previous site), and whether they were
    // looked for and kept.
    std::string madeFrom;
    bool keepTried = false;
    bool kept = false;

    static constexpr std::uint32_t UTF8_LINE = 0x80000000u;

    std::size_t bytes() const override { return room(); }

    // The heap room the area holds, empty or not.
    std::size_t room() const {
        return text.capacity() + search.capacity() + fresh.capacity() + files.capacity() * sizeof(File) +
               lineLengths.capacity() * sizeof(std::uint32_t) + lineViews.capacity() * sizeof(DescriptionText) +
               (searchEnds.capacity() + freshEnds.capacity()) * sizeof(std::size_t);
    }
};

namespace {

constexpr std::size_t FLUSH_BYTES = 64 * 1024;

// The most written files that wait for the syncing threads, each holding its
// handle; past that a writer syncs its file itself.
constexpr std::size_t MAX_FILES_TO_SYNC = 16;

// The sites with workers, so that a program ending early (a runtime error
// elsewhere) stops their writers before its exit hooks remove the directory
// they write in.
std::mutex liveSitesMutex;
std::vector<HtmlSite*> liveSites;

void stopLiveSites(int) {
    std::vector<HtmlSite*> sites;
    {
        const std::lock_guard lock(liveSitesMutex);
        sites = liveSites;
    }
    for (HtmlSite* site : sites) site->stopWorkers();
}

void appendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// The file's date as the pages show it: "YYYY-MM-DD", or the list's own
// "??? 4 1999" for a stamp that is no real date.
void appendFileDate(std::string& out, std::uint32_t dosDateTime) {
    if (appendIsoDate(out, dosDateTime)) return;
    const dos::DateTime t = dos::unpackDateTime(dosDateTime);
    out += "??? ";
    appendDecimal(out, t.day);
    out += ' ';
    appendDecimal(out, t.year);
}

// "area-7.html", "area-7-2.html", ...; "new.html", "new-2.html", ...
void appendPageName(std::string& out, std::string_view stem, int part) {
    out += stem;
    if (part > 1) {
        out += '-';
        appendDecimal(out, part);
    }
    out += ".html";
}

std::string areaTitle(int number, std::string_view name) {
    std::string title = "Area ";
    appendDecimal(title, number);
    title += ": ";
    title += name;
    return title;
}

std::string areaStem(int number) {
    std::string stem = "area-";
    appendDecimal(stem, number);
    return stem;
}

void appendSizeCell(std::string& out, std::uint64_t bytes) {
    out += "<td title=\"";
    appendGroupedDecimal(out, bytes);
    out += " bytes\">";
    appendReadableSize(out, bytes);
}

// The start of every page up to its <main>: the shared style sheet and
// script, the way back to the index, the new files and the search box, which
// stays hidden until the script shows it.
void appendPageOpening(std::string& out, std::string_view board, std::string_view title) {
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    dos::appendHtmlEscaped(out, title);
    if (title != board) {
        out += " \xE2\x80\x93 ";
        dos::appendHtmlEscaped(out, board);
    }
    out +=
        "</title>\n<link rel=\"stylesheet\" href=\"site.css\">\n"
        "<script src=\"site.js\" defer></script>\n<script src=\"search.js\" defer></script>\n"
        "</head>\n<body>\n<header class=\"top\">\n<nav><a class=\"board\" href=\"index.html\">";
    dos::appendHtmlEscaped(out, board);
    out +=
        "</a> <a href=\"index.html#areas\">All areas</a> <a href=\"new.html\">New files</a></nav>\n"
        "<div class=\"search\" id=\"search\" hidden>\n"
        "<input type=\"search\" id=\"q\" placeholder=\"Search every file by name or description\" "
        "aria-label=\"Search every file by name or description\" autocomplete=\"off\" spellcheck=\"false\">\n"
        "<p class=\"status\" id=\"status\" role=\"status\"></p>\n<ol class=\"results\" id=\"results\"></ol>\n"
        "</div>\n</header>\n<main>\n";
}

constexpr std::string_view PAGE_CLOSING = "</main>\n</body>\n</html>\n";

// A table of files, as every area page and the new files pages show it. Its
// cells are styled by position and end where the next begins, which keeps
// the rows of a large area small.
constexpr std::string_view FILES_TABLE_OPENING =
    "<table class=\"files\">\n<colgroup><col class=\"c-name\"><col class=\"c-size\"><col class=\"c-date\">"
    "<col></colgroup>\n<thead><tr><th data-key=\"text\">Name</th><th data-key=\"bytes\">Size</th>"
    "<th data-key=\"date\">Date</th><th>Description</th></tr></thead>\n<tbody>\n";
constexpr std::string_view TABLE_CLOSING = "</tbody>\n</table>\n";

// One file's row. row: its number on its area page, the row's anchor (0 for
// none); link: the name links there (empty for a plain name).
void appendFileRow(std::string& out, const ListedFile& file, std::int64_t row, std::string_view link) {
    out += "<tr";
    if (row != 0) {
        out += " id=f";
        appendDecimal(out, row);
    }
    out += "><td>";
    if (!link.empty()) {
        out += "<a href=\"";
        out += link;
        out += "\">";
    }
    dos::appendHtmlEscaped(out, file.name);
    if (!link.empty()) out += "</a>";
    appendSizeCell(out, file.size);
    out += "<td>";
    appendFileDate(out, file.dateTime);
    if (file.description.empty()) {
        out += "<td class=none>";
        out += NO_DESCRIPTION;
        out += "</tr>\n";
        return;
    }
    out += "<td>";
    appendHtmlDescriptionLines(out, file.description);
    out += "</tr>\n";
}

// A file's search record: its name and its description lines joined by
// spaces in UTF-8, cut to about bytes (at a character's start). text: room
// for the joined lines, reused from file to file.
void appendSearchRecord(std::string& out, const ListedFile& file, std::size_t bytes, std::string& text) {
    dos::appendScriptString(out, file.name);
    out += ',';
    // A code page 437 byte is at most three bytes of UTF-8: lines that
    // short cannot reach the cut, and go straight into the string.
    std::size_t most = 0;
    for (const DescriptionText& line : file.description) {
        most += 1 + (line.utf8.empty() ? 3 * line.text.size() : line.utf8.size());
    }
    if (most <= bytes) {
        out += '"';
        bool first = true;
        for (const DescriptionText& line : file.description) {
            if (!first) out += ' ';
            first = false;
            const OwnText own = ownText(line);
            dos::appendScriptStringPart(out, own.text, own.encoding);
        }
        out += '"';
        return;
    }
    text.clear();
    for (const DescriptionText& line : file.description) {
        if (text.size() >= bytes) break;
        if (!text.empty()) text += ' ';
        if (line.utf8.empty()) {
            dos::appendAsUtf8(text, line.text);
        } else {
            text.append(line.utf8);
        }
    }
    if (text.size() > bytes) {
        std::size_t cut = bytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    dos::appendScriptString(out, text, dos::TextEncoding::utf8);
}

// "N files, 1.2 MiB (1,234,567 bytes)" and what follows, as a paragraph.
void appendSummary(std::string& out, std::int64_t files, std::uint64_t bytes, std::string_view kind,
                   std::string_view what) {
    out += "<p class=\"summary\">";
    appendGroupedDecimal(out, static_cast<std::uint64_t>(files));
    out += kind;
    out += files == 1 ? " file, " : " files, ";
    appendReadableSize(out, bytes);
    out += " (";
    appendGroupedDecimal(out, bytes);
    out += " bytes)";
    out += what;
    out += ".</p>\n";
}

}  // namespace

void appendGroupedDecimal(std::string& out, std::uint64_t value) {
    char digits[24];
    const std::size_t count = static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
    const std::size_t lead = count % 3 == 0 ? 3 : count % 3;
    out.append(digits, lead);
    for (std::size_t i = lead; i < count; i += 3) {
        out += ',';
        out.append(digits + i, 3);
    }
}

void appendReadableSize(std::string& out, std::uint64_t bytes) {
    if (bytes < 1024) {
        appendDecimal(out, bytes);
        out += " B";
        return;
    }
    static constexpr std::string_view UNITS[] = {" KiB", " MiB", " GiB", " TiB", " PiB", " EiB"};
    // The largest unit that leaves at least 1 of it, rounded to tenths below
    // 100 and to wholes from there; 1024 of a unit is shown as 1.0 of the next.
    std::size_t unit = 0;
    std::uint64_t scale = 1024;
    while (unit + 1 < std::size(UNITS) && bytes >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    // In two steps, so that no product passes 64 bits.
    const std::uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    const std::uint64_t whole = bytes / scale + (bytes % scale >= scale / 2 ? 1 : 0);
    if (tenths < 1000) {
        appendDecimal(out, tenths / 10);
        out += '.';
        appendDecimal(out, tenths % 10);
    } else if (whole >= 1024 && unit + 1 < std::size(UNITS)) {
        ++unit;
        out += "1.0";
    } else {
        appendDecimal(out, whole);
    }
    out += UNITS[unit];
}

HtmlSite::HtmlSite(const RunStart& start, OutputDirectory directory, int newDays, int workers, SiteLimits limits)
    : start_(start),
      directory_(std::move(directory)),
      newDays_(newDays),
      today_(calendarDays(start.started.time.year, start.started.time.month, start.started.time.day)),
      limits_(limits) {
    dos::TextFile asset;
    create(asset, "site.css");
    dos::writeText(asset, site_assets::STYLE_SHEET);
    dos::closeFile(asset);
    create(asset, "site.js");
    dos::writeText(asset, site_assets::SCRIPT);
    dos::closeFile(asset);

    create(*index_, "index.html");
    piece_.clear();
    appendPageOpening(piece_, start_.bbsName, start_.bbsName);
    piece_ += "<h1>";
    dos::appendHtmlEscaped(piece_, start_.bbsName);
    piece_ += "</h1>\n<p class=\"listed\">Listed ";
    const dos::DateTime& t = start_.started.time;
    appendDecimal(piece_, t.year);
    piece_ += '-';
    appendTwoDigits(piece_, t.month);
    piece_ += '-';
    appendTwoDigits(piece_, t.day);
    piece_ += ' ';
    appendTwoDigits(piece_, t.hour);
    piece_ += ':';
    appendTwoDigits(piece_, t.minute);
    piece_ += "</p>\n";
    dos::writeText(*index_, piece_);

    openNewFilesPage();

    for (int i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(&HtmlSite::work, this);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for, or none: the calling thread writes the rest
        }
    }
    if (!workers_.empty()) {
        // As many syncing threads as writers: a sync waits mostly for the
        // disk's flush, and the run's last files are synced side by side.
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            try {
                syncers_.emplace_back(&HtmlSite::syncWork, this);
            } catch (const std::system_error&) {
                break;  // fewer; with none each writer syncs its own files
            }
        }
        {
            const std::lock_guard lock(mutex_);
            syncersRunning_ = syncers_.size();
            syncerTakes_ = syncersRunning_ != 0;
        }
        // Registered after the directory's own removal, so run before it.
        static const bool hooked = (dos::addExitHook(stopLiveSites), true);
        (void)hooked;
        const std::lock_guard lock(liveSitesMutex);
        liveSites.push_back(this);
    }
}

HtmlSite::~HtmlSite() {
    stopWorkers();
    const std::lock_guard lock(liveSitesMutex);
    std::erase(liveSites, this);
}

namespace {

std::string joined(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    return path;
}

}  // namespace

void HtmlSite::create(dos::TextFile& file, std::string_view name) const {
    // Each file durable as it is closed, on the writer that made it: the
    // commit that swaps the directory in then has nothing left to sync.
    const std::string path = joined(directory_.path, name);
    if (directory_.previousPath.empty()) {
        dos::createForWriting(file, path, dos::WriteTarget::syncedInPlace);
    } else {
        dos::createForWritingUnlessUnchanged(file, path, joined(directory_.previousPath, name));
    }
}

void HtmlSite::headerLine(std::string_view line) {
    piece_.clear();
    if (!indexHeaderSeen_) piece_ += "<pre class=\"cp437\">";
    indexHeaderSeen_ = true;
    dos::appendHtmlEscaped(piece_, line);
    piece_ += '\n';
    dos::writeText(*index_, piece_);
}

void HtmlSite::closeIndexHeader() {
    if (indexHeaderClosed_) return;
    indexHeaderClosed_ = true;
    piece_.clear();
    if (indexHeaderSeen_) piece_ += "</pre>\n";
    piece_ +=
        "<h2 id=\"areas\">Areas</h2>\n<table class=\"areas\">\n<colgroup><col class=\"c-num\"><col>"
        "<col class=\"c-count\"><col class=\"c-size\"><col class=\"c-date\"></colgroup>\n"
        "<thead><tr><th data-key=\"number\">No.</th><th data-key=\"text\">Area</th>"
        "<th data-key=\"number\">Files</th><th data-key=\"bytes\">Size</th>"
        "<th data-key=\"date\">Newest</th></tr></thead>\n<tbody>\n";
    dos::writeText(*index_, piece_);
}

namespace {

void packFile(HtmlSite::Area& area, const ListedFile& file);

}  // namespace

std::unique_ptr<AreaAhead> HtmlSite::prepare(PreparedArea& prepared) {
    try {
        auto area = std::make_unique<Area>();
        const auto eachFile = [&prepared](auto&& each) {
            ListedFile file;
            std::int64_t row = 0;
            for (int i = 0; i < prepared.read.files.count; ++i) {
                if (listedFileAt(prepared, i, file)) each(file, ++row);
            }
        };
        // An area as it was keeps yesterday's pages, and is not packed.
        if (keepPagesIfUnchanged(*area, prepared.spec.number, areaTitle(prepared.spec.number, prepared.spec.name),
                                 eachFile)) {
            return area;
        }
        eachFile([&](const ListedFile& file, std::int64_t) { packFile(*area, file); });
        return area;
    } catch (const std::bad_alloc&) {
        return nullptr;  // the writer packs the area itself, failing there as it would have
    }
}

void HtmlSite::beginArea(const AreaHeading& area) {
    closeIndexHeader();
    area_.reset();
    if (area.ahead != nullptr && *area.ahead != nullptr) {
        if (dynamic_cast<Area*>(area.ahead->get()) != nullptr) {
            area_.reset(static_cast<Area*>(area.ahead->release()));
        }
    }
    packedAhead_ = area_ != nullptr;
    if (!area_) area_ = std::make_unique<Area>();
    area_->sequence = submitted_;
    area_->number = area.number;
    area_->name.assign(area.name);
    area_->title = areaTitle(area.number, area.name);
}

void HtmlSite::file(const ListedFile& file) {
    if (!packedAhead_) packFile(*area_, file);
}

namespace {

void packFile(HtmlSite::Area& area, const ListedFile& file) {
    area.files.push_back({file.size, file.dateTime, static_cast<std::uint32_t>(file.name.size()),
                          static_cast<std::uint32_t>(file.description.size())});
    area.text.append(file.name);
    for (const DescriptionText& line : file.description) {
        const std::string_view text = line.utf8.empty() ? line.text : line.utf8;
        area.text.append(text);
        area.lineLengths.push_back(static_cast<std::uint32_t>(text.size()) |
                                   (line.utf8.empty() ? 0 : HtmlSite::Area::UTF8_LINE));
    }
}

}  // namespace

namespace {

// What an area's pages are made of besides the area itself; raised whenever
// the bytes they are made into change, so that no page noted as made by an
// earlier form of them is kept. A test pins the pages of a small area to it.
constexpr std::string_view PAGES_FORMAT = "area pages 1";

// Each of the area's files as its pages show it, with its row (from 1).
template <typename Each>
void forEachFile(HtmlSite::Area& area, Each&& each) {
    std::size_t textAt = 0;
    std::size_t lineAt = 0;
    for (std::size_t i = 0; i < area.files.size(); ++i) {
        const HtmlSite::Area::File& packed = area.files[i];
        const std::string_view name(area.text.data() + textAt, packed.nameLength);
        textAt += packed.nameLength;
        area.lineViews.clear();
        for (std::uint32_t l = 0; l < packed.lineCount; ++l, ++lineAt) {
            const std::uint32_t length = area.lineLengths[lineAt] & ~HtmlSite::Area::UTF8_LINE;
            const std::string_view text(area.text.data() + textAt, length);
            area.lineViews.push_back({.text = text,
                                      .continuation = l != 0,
                                      .utf8 = (area.lineLengths[lineAt] & HtmlSite::Area::UTF8_LINE) != 0 ? text : ""});
            textAt += length;
        }
        const ListedFile file{.name = name,
                              .size = packed.size,
                              .dateTime = packed.dateTime,
                              .description = area.lineViews,
                              .listLines = {}};
        each(file, static_cast<std::int64_t>(i + 1));
    }
}

// The digest of everything an area's pages show, fed file by file, in hex.
// Numbers go in as the machine keeps them: a digest is only ever compared
// on the machine that made it (elsewhere the pages are made anew).
class PagesDigest {
public:
    PagesDigest(std::string_view board, std::string_view title, int number, std::size_t pageBytes) {
        stream_.add(PAGES_FORMAT);
        addText(board);
        addText(title);
        addNumber(static_cast<std::uint64_t>(number));
        addNumber(pageBytes);
    }
    void file(const ListedFile& file) {
        addNumber(file.size);
        addNumber(file.dateTime);
        addText(file.name);
        addNumber(file.description.size());
        for (const DescriptionText& line : file.description) {
            const OwnText own = ownText(line);
            addNumber(own.encoding == dos::TextEncoding::utf8 ? 1 : 0);
            addText(own.text);
        }
        ++files_;
        bytes_ += file.size;
    }
    // Empty where no digest can be made.
    std::string finish() {
        addNumber(files_);
        addNumber(bytes_);
        const std::optional<dos::Sha256> digest = stream_.finish();
        return digest ? dos::hexOf(*digest) : std::string();
    }

private:
    void addNumber(std::uint64_t value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        stream_.add({bytes, sizeof bytes});
    }
    void addText(std::string_view text) {
        addNumber(text.size());
        stream_.add(text);
    }
    dos::Sha256Stream stream_;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
};

// A page's note: "DIGEST PART FIRST-ROW", " last" added on the last part.
std::string pageNote(std::string_view madeFrom, int part, std::int64_t firstRow, bool last) {
    std::string note(madeFrom);
    note += ' ';
    appendDecimal(note, part);
    note += ' ';
    appendDecimal(note, firstRow);
    if (last) note += " last";
    return note;
}

}  // namespace

template <typename EachFile>
bool HtmlSite::keepPagesIfUnchanged(Area& area, int number, std::string_view title, const EachFile& eachFile) {
    if (area.keepTried) return area.kept;
    area.keepTried = true;
    if (directory_.previousPath.empty()) return false;
    PagesDigest digest(start_.bbsName, title, number, limits_.pageBytes);
    eachFile([&digest](const ListedFile& file, std::int64_t) { digest.file(file); });
    area.madeFrom = digest.finish();
    const std::string stem = areaStem(number);
    std::vector<dos::KeptFile> kept;
    if (area.madeFrom.empty() || !notedParts(area, stem, area.madeFrom, kept)) return false;
    // Only the search data and the new files are taken from the area; the
    // pages are linked in once they are made, so that nothing is linked
    // when making them fails (memory), and the area is made as always.
    std::string pageName;
    std::string searchText;
    std::string link;
    std::size_t part = 0;
    eachFile([&](const ListedFile& file, std::int64_t row) {
        if (pageName.empty() || (part < area.partFirstRows.size() && row >= area.partFirstRows[part])) {
            while (part < area.partFirstRows.size() && row >= area.partFirstRows[part]) ++part;
            pageName.clear();
            appendPageName(pageName, stem, static_cast<int>(part));
        }
        appendSearchAndNew(area, file, row, pageName, searchText, link);
    });
    if (!dos::keepPreviousFiles(kept)) {
        // Made after all: what was taken from the area is taken again then.
        area.partFirstRows = {};
        area.search = std::string();
        area.searchEnds = {};
        area.fresh = std::string();
        area.freshEnds = {};
        area.freshBytes = 0;
        return false;
    }
    area.kept = true;
    return true;
}

bool HtmlSite::notedParts(Area& area, std::string_view stem, std::string_view madeFrom,
                          std::vector<dos::KeptFile>& kept) const {
    std::vector<std::int64_t> firstRows;
    std::string name;
    for (int part = 1;; ++part) {
        name.clear();
        appendPageName(name, stem, part);
        dos::KeptFile page{.hostPath = joined(directory_.path, name),
                           .previousHostPath = joined(directory_.previousPath, name)};
        const std::optional<std::string> note = dos::madeFromNote(page.previousHostPath);
        // The part's first row, as the note has it, and whether it is the last.
        std::string opening(madeFrom);
        opening += ' ';
        appendDecimal(opening, part);
        opening += ' ';
        if (!note || !note->starts_with(opening)) return false;
        std::string_view rest = std::string_view(*note).substr(opening.size());
        const bool last = rest.ends_with(" last");
        if (last) rest.remove_suffix(5);
        std::int64_t firstRow = 0;
        const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), firstRow);
        if (failure != std::errc() || end != rest.data() + rest.size()) return false;
        firstRows.push_back(firstRow);
        kept.push_back(std::move(page));
        if (last) break;
    }
    area.partFirstRows = std::move(firstRows);
    return true;
}

void HtmlSite::appendSearchAndNew(Area& area, const ListedFile& file, std::int64_t row, std::string_view pageName,
                                  std::string& searchText, std::string& link) {
    if (!area.search.empty()) area.search += ',';
    appendSearchRecord(area.search, file, limits_.searchTextCharacters, searchText);
    area.searchEnds.push_back(area.search.size());
    if (isNewFile(file.dateTime, today_, newDays_)) {
        link.assign(pageName);
        link += "#f";
        appendDecimal(link, row);
        appendFileRow(area.fresh, file, 0, link);
        area.freshEnds.push_back(area.fresh.size());
        area.freshBytes += file.size;
    }
}

void HtmlSite::writeAreaPages(Area& area) {
    const std::string stem = areaStem(area.number);
    std::string pageName;
    std::string searchText;
    std::string link;
    // A nightly run finds most areas as they were: their pages, noted with
    // what they were made from, are kept without being made again (most
    // already by the worker that prepared the area).
    if (keepPagesIfUnchanged(area, area.number, area.title, [&area](const auto& each) { forEachFile(area, each); })) {
        return;
    }
    const std::string& madeFrom = area.madeFrom;
    std::string piece;
    auto page = std::make_unique<dos::TextFile>();
    int part = 0;
    std::uint64_t pageBytes = 0;  // written to the page so far
    bool tableOpen = false;
    const auto flush = [&] {
        dos::writeText(*page, piece);
        pageBytes += piece.size();
        piece.clear();
    };
    const auto finishPart = [&](bool last) {
        if (!madeFrom.empty()) dos::noteMadeFrom(*page, pageNote(madeFrom, part, area.partFirstRows.back(), last));
        finishFile(page);
    };
    const auto openPart = [&](std::int64_t firstRow) {
        ++part;
        pageName.clear();
        appendPageName(pageName, stem, part);
        create(*page, pageName);
        pageBytes = 0;
        tableOpen = false;
        area.partFirstRows.push_back(firstRow);
        appendPageOpening(piece, start_.bbsName, area.title);
        piece += "<h1>";
        dos::appendHtmlEscaped(piece, area.title);
        piece += "</h1>\n";
        if (part > 1) {
            piece += "<p class=\"parts\">Part ";
            appendDecimal(piece, part);
            piece += " of the area, from file ";
            appendGroupedDecimal(piece, static_cast<std::uint64_t>(firstRow));
            piece += "; <a href=\"";
            appendPageName(piece, stem, part - 1);
            piece += "\">the part before</a>.</p>\n";
        }
    };

    openPart(1);
    forEachFile(area, [&](const ListedFile& file, std::int64_t row) {
        if (tableOpen && pageBytes + piece.size() >= limits_.pageBytes) {
            piece += TABLE_CLOSING;
            piece += "<p class=\"parts\"><a href=\"";
            appendPageName(piece, stem, part + 1);
            piece += "\">The area goes on</a> from file ";
            appendGroupedDecimal(piece, static_cast<std::uint64_t>(row));
            piece += ".</p>\n";
            piece += PAGE_CLOSING;
            flush();
            finishPart(false);
            openPart(row);
        }
        if (!tableOpen) piece += FILES_TABLE_OPENING;
        tableOpen = true;
        appendFileRow(piece, file, row, {});
        if (piece.size() >= FLUSH_BYTES) flush();
        appendSearchAndNew(area, file, row, pageName, searchText, link);
    });
    if (tableOpen) piece += TABLE_CLOSING;
    if (area.files.empty()) {
        piece += "<p class=\"summary\">No files in this area.</p>\n";
    } else {
        appendSummary(piece, area.totals.listedFiles, area.totals.listedBytes, "", " in the area");
    }
    piece += PAGE_CLOSING;
    flush();
    finishPart(true);
}

void HtmlSite::appendInOrder(Area& area) {
    appendToSearch(area);
    appendToNewFiles(area);
}

// The area's records into the shards, a group for each page they link to;
// a shard that has passed its bound is ended before the next record.
void HtmlSite::appendToSearch(Area& area) {
    Sequence& s = sequence_;
    std::string piece;
    bool groupOpen = false;
    std::size_t part = 0;
    std::size_t recordStart = 0;
    const auto flush = [&] {
        dos::writeText(*s.shard, piece);
        piece.clear();
    };
    for (std::size_t i = 0; i < area.searchEnds.size(); ++i) {
        const auto row = static_cast<std::int64_t>(i + 1);
        if (s.shard->mode == dos::TextFile::Mode::writing && s.shardBytes >= limits_.shardBytes) {
            piece += "]]\n]);\n";
            flush();
            finishFile(s.shard);
            groupOpen = false;
        }
        const std::size_t before = piece.size();
        if (s.shard->mode != dos::TextFile::Mode::writing) {
            std::string name = "search-";
            appendDecimal(name, s.shardCount);
            name += ".js";
            create(*s.shard, name);
            s.shardBytes = 0;
            s.shardHasGroups = false;
            piece += "BBS.shard(";
            appendDecimal(piece, s.shardCount);
            piece += ",[\n";
            ++s.shardCount;
        }
        const bool nextPart = part + 1 < area.partFirstRows.size() && row >= area.partFirstRows[part + 1];
        if (nextPart) ++part;
        if (groupOpen && nextPart) {
            piece += "]]";
            groupOpen = false;
        }
        if (!groupOpen) {
            if (s.shardHasGroups) piece += ",\n";
            s.shardHasGroups = true;
            piece += '[';
            appendDecimal(piece, area.number);
            piece += ',';
            dos::appendScriptString(piece, area.title);
            piece += ",\"";
            appendPageName(piece, areaStem(area.number), static_cast<int>(part + 1));
            piece += "\",";
            appendDecimal(piece, row);
            piece += ",[";
            groupOpen = true;
        } else {
            piece += ',';
        }
        // Each record but the first was stored after its comma.
        const std::size_t from = i == 0 ? 0 : recordStart + 1;
        piece.append(area.search, from, area.searchEnds[i] - from);
        recordStart = area.searchEnds[i];
        s.shardBytes += piece.size() - before;
        if (piece.size() >= FLUSH_BYTES) flush();
    }
    if (groupOpen) {
        piece += "]]";
        s.shardBytes += 2;
    }
    if (!piece.empty()) flush();
}

void HtmlSite::openNewFilesPage() {
    Sequence& s = sequence_;
    ++s.newPart;
    std::string name;
    appendPageName(name, "new", s.newPart);
    create(*s.newFiles, name);
    std::string piece;
    appendPageOpening(piece, start_.bbsName, "New files");
    piece += "<h1>New files</h1>\n<p class=\"listed\">Files dated within the last ";
    appendDecimal(piece, newDays_);
    piece += newDays_ == 1 ? " day" : " days";
    piece += " before the list\xE2\x80\x99s date";
    if (s.newPart > 1) {
        piece += "; part ";
        appendDecimal(piece, s.newPart);
        piece += ", <a href=\"";
        appendPageName(piece, "new", s.newPart - 1);
        piece += "\">the part before</a>";
    }
    piece += ".</p>\n";
    dos::writeText(*s.newFiles, piece);
    s.newPageBytes = piece.size();
}

void HtmlSite::closeNewFilesPage(bool continued) {
    Sequence& s = sequence_;
    std::string piece;
    if (s.newTableOpen) piece += TABLE_CLOSING;
    s.newTableOpen = false;
    if (continued) {
        piece += "<p class=\"parts\"><a href=\"";
        appendPageName(piece, "new", s.newPart + 1);
        piece += "\">The new files go on</a>.</p>\n";
    } else if (s.newCount == 0) {
        piece += "<p class=\"summary\">No new files.</p>\n";
    } else {
        appendSummary(piece, s.newCount, s.newBytes, " new", "");
    }
    piece += PAGE_CLOSING;
    dos::writeText(*s.newFiles, piece);
    finishFile(s.newFiles);
}

void HtmlSite::appendToNewFiles(Area& area) {
    Sequence& s = sequence_;
    std::size_t rowStart = 0;
    std::string piece;
    for (const std::size_t rowEnd : area.freshEnds) {
        if (s.newPageBytes >= limits_.pageBytes) {
            closeNewFilesPage(true);
            openNewFilesPage();
        }
        if (!s.newTableOpen) {
            piece.assign("<h2><a href=\"");
            appendPageName(piece, areaStem(area.number), 1);
            piece += "\">";
            dos::appendHtmlEscaped(piece, area.title);
            piece += "</a></h2>\n";
            piece += FILES_TABLE_OPENING;
            dos::writeText(*s.newFiles, piece);
            s.newPageBytes += piece.size();
            s.newTableOpen = true;
        }
        const std::string_view row = std::string_view(area.fresh).substr(rowStart, rowEnd - rowStart);
        dos::writeText(*s.newFiles, row);
        s.newPageBytes += row.size();
        rowStart = rowEnd;
    }
    if (s.newTableOpen) {
        dos::writeText(*s.newFiles, TABLE_CLOSING);
        s.newPageBytes += TABLE_CLOSING.size();
        s.newTableOpen = false;
    }
    s.newCount += static_cast<std::int64_t>(area.freshEnds.size());
    s.newBytes += area.freshBytes;
}

void HtmlSite::endArea(const AreaHeading& area, const AreaTotals& totals) {
    piece_.assign("<tr><td>");
    appendDecimal(piece_, area.number);
    piece_ += "<td><a href=\"";
    appendPageName(piece_, areaStem(area.number), 1);
    piece_ += "\">";
    dos::appendHtmlEscaped(piece_, area.name);
    piece_ += "</a><td>";
    appendGroupedDecimal(piece_, static_cast<std::uint64_t>(totals.listedFiles));
    // The word shows where the row is a block of its own, on a phone.
    piece_ += totals.listedFiles == 1 ? "<span class=u> file</span>" : "<span class=u> files</span>";
    appendSizeCell(piece_, totals.listedBytes);
    piece_ += "<td>";
    if (totals.listedFiles != 0) appendFileDate(piece_, totals.newestDateTime);
    piece_ += "</tr>\n";
    dos::writeText(*index_, piece_);

    area_->totals = totals;
    std::unique_ptr<Area> handed = std::move(area_);
    ++submitted_;
    if (workers_.empty()) {
        writeAreaPages(*handed);
        appendInOrder(*handed);
        ++appended_;
        return;
    }
    // At most two areas a worker in flight, so memory does not grow with
    // the board when the workers fall behind.
    std::unique_lock lock(mutex_);
    const auto inFlight = static_cast<std::int64_t>(2 * workers_.size());
    changed_.wait(lock, [&] { return failure_ || submitted_ - 1 - appended_ < inFlight; });
    if (failure_) {
        lock.unlock();
        raiseWorkerError();
    }
    queue_.push_back(std::move(handed));
    changed_.notify_all();
}

void HtmlSite::work() {
    dos::prepareWorkerThread();
    const dos::RuntimeErrorCapture capture;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || failure_ || !queue_.empty(); });
        if (ending_ || failure_) return;
        std::unique_ptr<Area> area = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        bool appending = false;
        try {
            writeAreaPages(*area);
            area->text = std::string();  // the pages are written: only the search and new rows are left
            lock.lock();
            written_.emplace(area->sequence, std::move(area));
            if (appending_) continue;
            appending_ = appending = true;
            for (auto next = written_.find(appended_); next != written_.end() && !failure_ && !ending_;
                 next = written_.find(appended_)) {
                std::unique_ptr<Area> inTurn = std::move(next->second);
                written_.erase(next);
                lock.unlock();
                appendInOrder(*inTurn);
                inTurn.reset();
                lock.lock();
                ++appended_;
                changed_.notify_all();
            }
            appending_ = appending = false;
        } catch (const dos::CapturedError& error) {
            if (!lock.owns_lock()) lock.lock();
            if (!failure_) failure_ = error;
        } catch (const std::bad_alloc&) {
            if (!lock.owns_lock()) lock.lock();
            if (!failure_) failure_ = dos::CapturedError{dos::ERROR_HEAP_OVERFLOW, "the site's pages", {}};
        }
        if (appending) appending_ = false;
        changed_.notify_all();
    }
}

void HtmlSite::finishFile(std::unique_ptr<dos::TextFile>& file) {
    auto next = std::make_unique<dos::TextFile>();
    {
        const std::lock_guard lock(mutex_);
        if (syncerTakes_ && toSync_.size() < MAX_FILES_TO_SYNC) {
            toSync_.push_back(std::exchange(file, std::move(next)));
            syncChanged_.notify_one();
            return;
        }
    }
    dos::closeFile(*file);
}

void HtmlSite::syncWork() {
    dos::prepareWorkerThread();
    const dos::RuntimeErrorCapture capture;
    std::unique_lock lock(mutex_);
    for (;;) {
        syncChanged_.wait(lock, [&] { return ending_ || failure_ || syncsEnding_ || !toSync_.empty(); });
        // Stopped early, the files left are dropped with the directory.
        if (ending_ || failure_ || toSync_.empty()) break;
        const std::unique_ptr<dos::TextFile> file = std::move(toSync_.front());
        toSync_.pop_front();
        lock.unlock();
        try {
            dos::closeFile(*file);
            lock.lock();
        } catch (const dos::CapturedError& error) {
            lock.lock();
            if (!failure_) failure_ = error;
        } catch (const std::bad_alloc&) {
            lock.lock();
            if (!failure_) failure_ = dos::CapturedError{dos::ERROR_HEAP_OVERFLOW, "the site's pages", {}};
        }
    }
    if (--syncersRunning_ == 0) syncerTakes_ = false;
    changed_.notify_all();
}

void HtmlSite::finishSyncs() {
    {
        const std::lock_guard lock(mutex_);
        syncsEnding_ = true;
        syncChanged_.notify_all();
    }
    for (std::thread& syncer : syncers_) syncer.join();
    syncers_.clear();
}

void HtmlSite::stopWorkers() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        changed_.notify_all();
        syncChanged_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    for (std::thread& syncer : syncers_) syncer.join();
    syncers_.clear();
}

void HtmlSite::raiseWorkerError() {
    stopWorkers();
    dos::raiseCapturedError(*failure_);
}

void HtmlSite::endRun(const RunTotals& totals) {
    closeIndexHeader();
    if (!workers_.empty()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || appended_ == submitted_; });
        const bool failed = failure_.has_value();
        lock.unlock();
        if (failed) raiseWorkerError();
    }

    Sequence& s = sequence_;
    if (s.shard->mode == dos::TextFile::Mode::writing) {
        dos::writeText(*s.shard, "\n]);\n");
        finishFile(s.shard);
    }
    auto count = std::make_unique<dos::TextFile>();
    create(*count, "search.js");
    piece_.assign("BBS.shards(");
    appendDecimal(piece_, s.shardCount);
    piece_ += ");\n";
    dos::writeText(*count, piece_);
    finishFile(count);

    closeNewFilesPage(false);

    piece_.assign(TABLE_CLOSING);
    piece_ += "<p class=\"summary\">";
    appendGroupedDecimal(piece_, static_cast<std::uint64_t>(totals.areas));
    piece_ += totals.areas == 1 ? " area, " : " areas, ";
    appendGroupedDecimal(piece_, static_cast<std::uint64_t>(totals.listedFiles));
    piece_ += totals.listedFiles == 1 ? " file, " : " files, ";
    appendReadableSize(piece_, totals.listedBytes);
    piece_ += " (";
    appendGroupedDecimal(piece_, totals.listedBytes);
    piece_ += " bytes).</p>\n";
    piece_ += PAGE_CLOSING;
    dos::writeText(*index_, piece_);
    finishFile(index_);
    if (!workers_.empty()) {
        // Every file synced before the commit swaps the directory in.
        finishSyncs();
        std::unique_lock lock(mutex_);
        const bool failed = failure_.has_value();
        lock.unlock();
        if (failed) raiseWorkerError();
        stopWorkers();
    }
}

}  // namespace listcore
