#include "listcore/outputs/output_set.h"

#include <optional>
#include <utility>

#include "runtime/dos/dos_errors.h"
#include "runtime/dos/file_identity.h"
#include "runtime/dos/replacement.h"
#include "runtime/process/process.h"

namespace listcore {
namespace {

// What a target names on the host: every spelling of a path, a link to a
// file and a path through a linked directory come out as that file.
dos::FileIdentity identityOf(const OutputTarget& target) {
    if (target.toStandardOutput()) return dos::identifyStandardOutput();
    return dos::identifyFile(target.path);
}

std::string named(const OutputTarget& target) { return target.path + " (" + target.role + ")"; }

}  // namespace

void OutputSet::add(std::vector<OutputTarget> targets, OutputMaker make, bool showsDescriptions) {
    backEnds_.push_back({.targets = std::move(targets),
                         .make = std::move(make),
                         .showsDescriptions = showsDescriptions,
                         .files = {},
                         .makeInDirectory = {},
                         .directory = {}});
}

void OutputSet::addDirectory(OutputTarget target, DirectoryOutputMaker make, bool showsDescriptions) {
    backEnds_.push_back({.targets = {std::move(target)},
                         .make = {},
                         .showsDescriptions = showsDescriptions,
                         .files = {},
                         .makeInDirectory = std::move(make),
                         .directory = {}});
}

// Two of the run's files on one target would leave only the one renamed
// last, losing the other (the list, say, replaced by its UTF-8 copy), and an
// output on one of the run's inputs would leave the next run without it (a
// description file that is now JSON): such a run is refused as a file that
// is in use. The files are compared, not their spellings; two names of one
// hard-linked file are two targets, each replaced on its own.
void OutputSet::refuseSharedTargets(std::span<const std::string> inputsToCome) const {
    std::vector<std::pair<const OutputTarget*, dos::FileIdentity>> targets;
    for (const BackEnd& backEnd : backEnds_) {
        for (const OutputTarget& target : backEnd.targets) targets.emplace_back(&target, identityOf(target));
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto& [first, identity] = targets[i];
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            if (!dos::sameFile(identity, targets[j].second)) continue;
            dos::runtimeError(dos::ERROR_ACCESS_DENIED, named(*first) + " and " + named(*targets[j].first) +
                                                            (identity.kind == dos::FileIdentity::Kind::standardOutput
                                                                 ? " both go to standard output"
                                                                 : " are one file"));
        }
        std::optional<std::string> input = dos::fileReadAs(identity);
        for (const std::string& path : inputsToCome) {
            if (!input && dos::sameFile(identity, dos::identifyFile(path))) input = path;
        }
        if (input) {
            dos::runtimeError(dos::ERROR_ACCESS_DENIED, named(*first) + " is " + *input + ", which this run reads");
        }
    }
    // A file written inside a directory that is replaced as a whole would
    // be swapped away with yesterday's directory.
    for (const BackEnd& backEnd : backEnds_) {
        if (!backEnd.makeInDirectory) continue;
        const OutputTarget& directory = backEnd.targets.front();
        for (const auto& [target, identity] : targets) {
            if (target == &directory || target->toStandardOutput()) continue;
            if (!dos::liesWithin(target->path, directory.path)) continue;
            dos::runtimeError(dos::ERROR_ACCESS_DENIED, named(*target) + " is inside " + named(directory));
        }
    }
}

void OutputSet::open(const RunStart& start, std::span<const std::string> inputsToCome) {
    refuseSharedTargets(inputsToCome);
    for (BackEnd& backEnd : backEnds_) {
        if (backEnd.makeInDirectory) {
            backEnd.directory = std::make_unique<dos::ReplacedDirectory>();
            dos::createDirectoryForReplacing(*backEnd.directory, backEnd.targets.front().path);
            continue;
        }
        for (const OutputTarget& target : backEnd.targets) {
            auto file = std::make_unique<dos::TextFile>();
            dos::createForWriting(*file, target.path,
                                  target.toStandardOutput() ? dos::WriteTarget::standardOutput
                                                            : dos::WriteTarget::replaceOnClose);
            backEnd.files.push_back(std::move(file));
        }
    }
    for (BackEnd& backEnd : backEnds_) {
        if (backEnd.makeInDirectory) {
            const OutputDirectory directory{.path = dos::pathInside(*backEnd.directory, ""),
                                            .previousPath = dos::previousPathInside(*backEnd.directory, "")};
            outputs_.push_back(backEnd.makeInDirectory(directory, start));
            continue;
        }
        std::vector<dos::TextFile*> files;
        for (const std::unique_ptr<dos::TextFile>& file : backEnd.files) files.push_back(file.get());
        outputs_.push_back(backEnd.make(files, start));
    }
}

bool OutputSet::showsDescriptions() const {
    for (const BackEnd& backEnd : backEnds_) {
        if (backEnd.showsDescriptions) return true;
    }
    return false;
}

void OutputSet::headerLine(std::string_view line) {
    for (const std::unique_ptr<Output>& output : outputs_) output->headerLine(line);
}

void OutputSet::beginArea(const AreaHeading& area) {
    for (const std::unique_ptr<Output>& output : outputs_) output->beginArea(area);
}

void OutputSet::file(const ListedFile& file) {
    for (const std::unique_ptr<Output>& output : outputs_) output->file(file);
}

void OutputSet::endArea(const AreaHeading& area, const AreaTotals& totals) {
    for (const std::unique_ptr<Output>& output : outputs_) output->endArea(area, totals);
}

void OutputSet::endRun(const RunTotals& totals) {
    for (const std::unique_ptr<Output>& output : outputs_) output->endRun(totals);
}

AheadWork* OutputSet::aheadWork() {
    for (const std::unique_ptr<Output>& output : outputs_) {
        if (AheadWork* work = output->aheadWork()) return work;
    }
    return nullptr;
}

void OutputSet::closeAndReplace() {
    std::vector<dos::TextFile*> files;
    for (BackEnd& backEnd : backEnds_) {
        for (const std::unique_ptr<dos::TextFile>& file : backEnd.files) files.push_back(file.get());
    }
    // The first back end's files (the list) are closed last, after every
    // other output's, as the runs have always closed them: a report of a
    // failed close names the same file as it did.
    const auto close = [](dos::TextFile* file) {
        if (file->mode != dos::TextFile::Mode::closed) dos::closeFileKeepingTarget(*file);
    };
    const std::size_t firstCount = backEnds_.empty() ? 0 : backEnds_.front().files.size();
    for (std::size_t i = firstCount; i < files.size(); ++i) close(files[i]);
    for (std::size_t i = 0; i < firstCount; ++i) close(files[i]);
    // The inputs read since the files were created, the description files
    // among them, are known now: none may be replaced.
    refuseSharedTargets({});
    std::vector<dos::ReplacedDirectory*> directories;
    for (BackEnd& backEnd : backEnds_) {
        if (backEnd.directory) directories.push_back(backEnd.directory.get());
    }
    dos::commitReplacements(files, directories);
}

}  // namespace listcore
