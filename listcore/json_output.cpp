#include "listcore/json_output.h"

#include <nlohmann/json.hpp>

#include "listcore/list_text.h"

namespace listcore {
namespace {

using Json = nlohmann::ordered_json;

// The text converted from code page 437 is always valid UTF-8; replacing
// anything else keeps a stray byte from ending the run.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string quoted(std::string_view cp437) { return dump(Json(toUtf8(cp437))); }

}  // namespace

std::string jsonDocumentOpening(std::string_view board, std::string_view generated) {
    return "{\"board\":" + quoted(board) + ",\"generated\":" + dump(Json(std::string(generated))) + ",\"areas\":[";
}

std::string jsonAreaOpening(int number, std::string_view name, bool firstArea) {
    return std::string(firstArea ? "\n" : ",\n") + "{\"number\":" + std::to_string(number) +
           ",\"name\":" + quoted(name) + ",\"files\":[";
}

std::string jsonFileEntry(const ListedFile& file, bool firstFile) {
    Json description = Json::array();
    if (file.description != nullptr) {
        for (const DescriptionText& line : *file.description) description.push_back(toUtf8(line.text));
    }
    const std::optional<std::string> date = isoDateText(file.dateTime);
    Json entry;
    entry["name"] = toUtf8(file.name);
    entry["size"] = file.size;
    entry["date"] = date ? Json(*date) : Json(nullptr);
    entry["description"] = std::move(description);
    return (firstFile ? "\n" : ",\n") + dump(entry);
}

std::string jsonAreaClosing(bool hadFiles) { return hadFiles ? "\n]}" : "]}"; }

std::string jsonDocumentClosing(bool hadAreas, std::int64_t totalFiles, std::uint64_t totalBytes) {
    return std::string(hadAreas ? "\n" : "") + "],\"total_files\":" + std::to_string(totalFiles) +
           ",\"total_bytes\":" + std::to_string(totalBytes) + "}\n";
}

}  // namespace listcore
