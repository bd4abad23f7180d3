#include "velda/config.h"

#include "runtime/dos/number_text.h"
#include "runtime/dos/text_file.h"

namespace velda {

VeldaConfig readVeldaConfig(std::string_view path) {
    VeldaConfig config;
    dos::TextFile file;
    dos::openForReading(file, path);
    dos::readLine(file, config.bbsName);
    dos::readLine(file, config.listFile);
    dos::readLine(file, config.headerFile);
    dos::readLine(file, config.overviewBase);
    dos::readLine(file, config.levelText);
    dos::closeFile(file);
    return config;
}

std::int16_t toLevel(std::string_view text) {
    return dos::low16(dos::textToInteger(text).value);
}

}  // namespace velda
