// Area configuration reader: any bytes as FILECFG.PRO, with any list level,
// either select exactly the whole records whose level is at most the list
// level, each copied byte for byte, or, when the file ends inside a record,
// stop with error 100. Every field's text ends at its first zero byte or
// after 80 bytes.
//
// The input is the list level (two bytes, low first), then the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "runtime/dos/heap.h"
#include "velda/area_reader.h"

namespace {

std::size_t expectedTextLength(const char* field) {
    const void* zero = std::memchr(field, 0, velda::AREA_FIELD_SIZE);
    return zero == nullptr ? velda::AREA_FIELD_SIZE : static_cast<std::size_t>(static_cast<const char*>(zero) - field);
}

void checkField(const char (&field)[velda::AREA_FIELD_SIZE]) {
    const std::string_view text = velda::fieldText(field);
    if (text.data() != field || text.size() != expectedTextLength(field)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    fuzz::startFuzzRuntime("areas");
    const auto listLevel = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const std::uint8_t* records = data + 2;
    const std::size_t recordBytes = size - 2;
    fuzz::writeScratchFile("FILECFG.PRO", records, recordBytes);

    const std::size_t blocksBefore = dos::heapStats().liveBlocks;
    std::vector<velda::FileArea*> areas;
    const int error = fuzz::runGuarded([&] { velda::readAreas("FILECFG.PRO", listLevel, areas); });
    if (error != (recordBytes % velda::AREA_RECORD_SIZE == 0 ? 0 : 100)) std::abort();

    std::size_t selected = 0;
    for (std::size_t at = 0; at + velda::AREA_RECORD_SIZE <= recordBytes; at += velda::AREA_RECORD_SIZE) {
        const std::uint8_t* record = records + at;
        const int level = record[velda::AREA_LEVEL_OFFSET] | (record[velda::AREA_LEVEL_OFFSET + 1] << 8);
        if (level > listLevel) continue;
        if (selected >= areas.size()) std::abort();
        const velda::FileArea& area = *areas[selected++];
        if (std::memcmp(&area, record, sizeof area) != 0) std::abort();
        checkField(area.name);
        checkField(area.descriptionPath);
        checkField(area.fileDirectory);
    }
    if (selected != areas.size()) std::abort();
    for (velda::FileArea* area : areas) dos::releaseBlock(area, sizeof(velda::FileArea));
    if (dos::heapStats().liveBlocks != blocksBefore) std::abort();
    return 0;
}
