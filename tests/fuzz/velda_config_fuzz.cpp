// velda's configuration: any bytes as VELDA.CFG give the five lines as a
// plain reading of the file has them, each cut to its field, the level as
// the low 16 bits of the number conversion, and leave no file open.

#include <cstdint>
#include <string>

#include "config_model.h"
#include "fuzz_support.h"
#include "velda/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startFuzzRuntime("velda");
    fuzz::writeScratchFile("VELDA.CFG", data, size);
    const std::vector<int> openBefore = fuzz::detail::openDescriptors();

    velda::VeldaConfig config;
    const int error = fuzz::runGuarded([&] { config = velda::readVeldaConfig("VELDA.CFG"); });
    fuzz::require(error == 0);
    fuzz::require(fuzz::detail::openDescriptors() == openBefore);

    const std::vector<std::string> lines =
        fuzz::modelLines(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::require(config.bbsName.view() == fuzz::modelField(lines, 0, 40));
    fuzz::require(config.listFile.view() == fuzz::modelField(lines, 1, 80));
    fuzz::require(config.headerFile.view() == fuzz::modelField(lines, 2, 80));
    fuzz::require(config.overviewBase.view() == fuzz::modelField(lines, 3, 80));
    fuzz::require(config.levelText.view() == fuzz::modelField(lines, 4, 5));
    fuzz::require(velda::toLevel(config.levelText) == fuzz::modelLow16(config.levelText));
    return 0;
}
