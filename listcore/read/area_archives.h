#pragma once
// The archive side of reading an area (--diz): the listed files that the
// description file leaves without a description are read as archives, and
// what their FILE_ID.DIZ or DESC.SDI holds becomes their description.

#include "listcore/read/area.h"

namespace listcore {

// Reads, after the description file is loaded, every listed file of read
// that no line describes; with parallelFor the archives are read side by
// side. A description found goes to read.archiveDescriptions, and with
// keepNotes (a check) each archive's outcome to read.archiveNotes. Never
// fails: an archive that cannot be read is noted with its reason.
void describeFromArchives(const AreaSpec& area, const ArchiveDescriptions& archives, AreaRead& read,
                          const dos::ParallelFor* parallelFor, bool keepNotes);

}  // namespace listcore
