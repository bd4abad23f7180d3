#pragma once
// Every output of a run in one place: the set holds the back ends asked for,
// knows each one's target files, refuses two outputs on one file, creates
// them all, fans each call out to every back end in the order they were
// added, and closes them and replaces yesterday's files together.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listcore/outputs/output.h"
#include "runtime/dos/replacement.h"
#include "runtime/dos/text_file.h"

namespace listcore {

// One file an output writes: its DOS or host path, and what asked for it
// ("the list", "--json"), to name it in a report. With standardOutputByDash,
// the path "-" is standard output (an option's FILE; the list's own path
// from the configuration is a file of that name).
struct OutputTarget {
    std::string path;
    std::string role;
    bool standardOutputByDash = false;

    bool toStandardOutput() const { return standardOutputByDash && path == "-"; }
};

// Makes a back end once its files (one per target, in order) are created.
using OutputMaker =
    std::function<std::unique_ptr<Output>(std::span<dos::TextFile* const> files, const RunStart& start)>;
// Makes a back end that writes its files into a directory made anew beside
// its target.
using DirectoryOutputMaker =
    std::function<std::unique_ptr<Output>(const OutputDirectory& directory, const RunStart& start)>;

class OutputSet final : public Output {
public:
    // A back end writing to targets. showsDescriptions: it needs each file's
    // description lines (the list alone formats them ahead).
    void add(std::vector<OutputTarget> targets, OutputMaker make, bool showsDescriptions);
    // A back end writing into a directory that replaces target as a whole,
    // in the same commit as every other output's files.
    void addDirectory(OutputTarget target, DirectoryOutputMaker make, bool showsDescriptions);

    // Refuses a run whose outputs share a file, or write one of its inputs
    // (error 5): those it has read so far and inputsToCome. Then creates
    // every target in the order added, each to replace its file only when
    // closeAndReplace succeeds (standard output and devices are written as
    // the run goes), and makes the back ends.
    void open(const RunStart& start, std::span<const std::string> inputsToCome = {});

    // Whether any back end shows the files' description lines.
    bool showsDescriptions() const;

    void headerLine(std::string_view line) override;
    void beginArea(const AreaHeading& area) override;
    void file(const ListedFile& file) override;
    void endArea(const AreaHeading& area, const AreaTotals& totals) override;
    void endRun(const RunTotals& totals) override;
    // The first back end's that has some.
    AheadWork* aheadWork() override;

    // Closes every file, refuses (error 5) an output on a file read since
    // open, then has them all replace their targets in one commit: a failure
    // on any leaves every target as it was.
    void closeAndReplace();

private:
    struct BackEnd {
        std::vector<OutputTarget> targets;
        OutputMaker make;
        bool showsDescriptions = false;
        std::vector<std::unique_ptr<dos::TextFile>> files;
        DirectoryOutputMaker makeInDirectory;  // set for a directory back end, whose one target is its directory
        std::unique_ptr<dos::ReplacedDirectory> directory;
    };
    void refuseSharedTargets(std::span<const std::string> inputsToCome) const;

    std::vector<BackEnd> backEnds_;
    std::vector<std::unique_ptr<Output>> outputs_;  // one per back end, once open
};

}  // namespace listcore
