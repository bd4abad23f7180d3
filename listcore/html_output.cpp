#include "listcore/html_output.h"

#include "listcore/area_listing.h"
#include "listcore/list_text.h"
#include "runtime/console/cp437.h"
#include "runtime/dos/dos_time.h"

namespace listcore {
namespace {

// The board's colours on black; descriptions and names in a monospace face
// so that their spacing and box characters line up as on the board. Below
// 40em the table turns into one block per file.
constexpr std::string_view STYLE_SHEET = R"(:root { color-scheme: dark; }
body { margin: 0 auto; max-width: 76rem; padding: 1rem; background: #000; color: #c0c0c0;
  font-family: system-ui, sans-serif; line-height: 1.35; }
h1 { margin: 0 0 1rem; padding: .5rem; border: 3px double #fff; color: #ff55ff; text-align: center; }
h2 { margin: 2rem 0 .5rem; padding-bottom: .25rem; border-bottom: 3px double #fff; color: #55ffff; }
pre, .name, .size, .date { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
pre { margin: 0; line-height: 1.2; white-space: pre-wrap; overflow-wrap: anywhere; }
pre.header { white-space: pre; overflow-x: auto; color: #ffff55; }
table { width: 100%; border-collapse: collapse; }
th { text-align: left; color: #55ff55; border-bottom: 1px solid #555; }
td { vertical-align: top; padding: .15rem .5rem; border-bottom: 1px solid #222; }
.name { color: #fff; overflow-wrap: anywhere; }
.size { text-align: right; white-space: nowrap; }
.date { white-space: nowrap; }
.none { color: #777; }
.summary, .total { color: #55ff55; }
@media (max-width: 40em) {
  thead { display: none; }
  table, tbody, tr, td { display: block; }
  tr { padding: .4rem 0; border-bottom: 1px solid #555; }
  td { border: 0; padding: 0 .25rem; }
  td.size, td.date { display: inline-block; }
  td.name { font-weight: bold; }
}
)";

std::string escaped(std::string_view cp437) {
    std::string text;
    appendEscapedHtml(text, cp437);
    return text;
}

std::string countLine(std::int64_t files, std::uint64_t bytes, std::string_view filesWord,
                      std::string_view kilobytesWord) {
    return std::to_string(files) + std::string(filesWord) + std::to_string(toKilobytes(bytes)) +
           std::string(kilobytesWord);
}

// The date the list shows, "Dec 20 2026", for a stamp that is no real date.
std::string listDateText(std::uint32_t dosDateTime) {
    const dos::DateTime t = dos::unpackDateTime(dosDateTime);
    return std::string(monthName(t.month)) + " " + std::to_string(t.day) + " " + std::to_string(t.year);
}

}  // namespace

void appendEscapedHtml(std::string& out, std::string_view cp437) {
    for (const char c : cp437) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += dos::cp437Glyph(static_cast<std::uint8_t>(c));
        }
    }
}

std::string htmlPageOpening(std::string_view board) {
    const std::string name = escaped(board);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           name + "</title>\n<style>\n" + std::string(STYLE_SHEET) + "</style>\n</head>\n<body>\n<header>\n<h1>" +
           name + "</h1>\n";
}

std::string htmlHeaderLine(std::string_view line, bool firstLine) {
    return (firstLine ? "<pre class=\"header\">" : "") + escaped(line) + "\n";
}

std::string htmlHeaderClosing(bool hadLines) {
    return std::string(hadLines ? "</pre>\n" : "") + "</header>\n<main>\n";
}

std::string htmlAreaOpening(int number, std::string_view name) {
    return "<section id=\"area-" + std::to_string(number) + "\">\n<h2>" + escaped(name) + "</h2>\n";
}

std::string htmlFileRow(const ListedFile& file, bool firstFile) {
    std::string row = firstFile ? "<table>\n<thead><tr><th>Name</th><th>Size</th><th>Date</th>"
                                  "<th>Description</th></tr></thead>\n<tbody>\n"
                                : "";
    row += "<tr><td class=\"name\">";
    appendEscapedHtml(row, file.name);
    row += "</td><td class=\"size\" title=\"" + std::to_string(file.size) + " bytes\">" +
           std::to_string(toKilobytes(file.size)) + "k</td><td class=\"date\">";
    if (const std::optional<std::string> date = isoDateText(file.dateTime)) {
        row += "<time datetime=\"" + *date + "\">" + *date + "</time>";
    } else {
        appendEscapedHtml(row, listDateText(file.dateTime));
    }
    if (file.description == nullptr || file.description->empty()) {
        row += "</td><td class=\"description none\">";
        row += NO_DESCRIPTION;
        row += "</td></tr>\n";
        return row;
    }
    row += "</td><td class=\"description\"><pre>";
    bool first = true;
    for (const DescriptionText& line : *file.description) {
        if (!first) row += '\n';
        appendEscapedHtml(row, line.text);
        first = false;
    }
    row += "</pre></td></tr>\n";
    return row;
}

std::string htmlAreaClosing(std::int64_t files, std::uint64_t bytes) {
    if (files == 0) return "<p class=\"summary\">No matching files</p>\n</section>\n";
    return "</tbody>\n</table>\n<p class=\"summary\">" + countLine(files, bytes, " files totaling ", " Kilobytes") +
           "</p>\n</section>\n";
}

std::string htmlPageClosing(std::int64_t totalFiles, std::uint64_t totalBytes) {
    return "</main>\n<footer>\n<p class=\"total\">" +
           countLine(totalFiles, totalBytes, " Files Totaling ", " KiloBytes") +
           "</p>\n</footer>\n</body>\n</html>\n";
}

}  // namespace listcore
