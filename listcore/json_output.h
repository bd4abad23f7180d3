#pragma once
// The list as one JSON document, made in pieces so that it can be written
// as the areas go:
//   {"board":..., "generated":..., "areas":[
//   {"number":1,"name":...,"files":[
//   {"name":...,"size":...,"date":"YYYY-MM-DD","description":[...]},
//   ...
//   ]},
//   ...
//   ],"total_files":N,"total_bytes":B}
// Texts come in code page 437 and are written as UTF-8. A date that is no
// real calendar date is null.

#include <cstdint>
#include <string>
#include <string_view>

#include "listcore/listed_file.h"

namespace listcore {

std::string jsonDocumentOpening(std::string_view board, std::string_view generated);
// firstArea: no area came before it, so no comma separates them.
std::string jsonAreaOpening(int number, std::string_view name, bool firstArea);
std::string jsonFileEntry(const ListedFile& file, bool firstFile);
std::string jsonAreaClosing(bool hadFiles);
std::string jsonDocumentClosing(bool hadAreas, std::int64_t totalFiles, std::uint64_t totalBytes);

}  // namespace listcore
