#pragma once
// Replacing a run's files and directories together: every one of them
// today's, or every one yesterday's.
//
// commitReplacements first checks every target (its name fits, its
// directory may be written, it is not a directory, not append-only or
// immutable), then keeps each previous file under a hidden name until every
// rename has succeeded. A failed rename, or a signal that would end the run
// while they are done, puts every previous file back before the run ends. A
// journal, written and synced before the first rename, lets the next run
// put them back when this one dies inside (kill -9, a power cut): the list
// programs call recoverInterruptedReplacements before anything else.
//
// The journal is kept in the state directory of the user that runs the
// program, the same whatever the current directory: $STATE_DIRECTORY (set
// by systemd's StateDirectory=), else $XDG_STATE_HOME/bbs-file-lists, else
// ~/.local/state/bbs-file-lists. Where none of them can be written the
// replacement is done without a journal: still all or nothing for every
// failure and signal, but not for a run killed inside it.

#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace dos {

struct TextFile;

// A directory written anew beside its target and swapped in for it by
// commitReplacements, so that a reader sees either the old one or the new
// one, whole. Only the functions below touch its members.
struct ReplacedDirectory {
    std::string name;      // the path as the program gave it, for reports
    std::string hostPath;  // the target, symbolic links followed
    std::string newPath;   // the new directory being filled, beside the target
    int lockHandle = -1;   // the new directory, locked while this run may use it
    bool pending = false;  // created and neither committed nor dropped
};

// Makes a new, empty directory beside the target dosPath (which may exist,
// as a directory, or not). Fails at once, with the DOS error, where the
// replacement could not be done: the directory it is in missing or not
// writable, the target a file, append-only or immutable.
void createDirectoryForReplacing(ReplacedDirectory& directory, std::string_view dosPath,
                                 std::source_location where = std::source_location::current());

// The path of relativePath inside the new directory ("index.html",
// "areas/12.html"), to create with createForWriting(..., WriteTarget::inPlace):
// the files are synced by commitReplacements.
std::string pathInside(const ReplacedDirectory& directory, std::string_view relativePath);
// The path relativePath has in the target, the directory that the new one
// replaces, as it stands until the commit (createForWritingUnlessUnchanged).
std::string previousPathInside(const ReplacedDirectory& directory, std::string_view relativePath);

// Makes a directory inside the new directory.
void createSubdirectory(const ReplacedDirectory& directory, std::string_view relativePath,
                        std::source_location where = std::source_location::current());

// Removes the new directory and everything in it; the target stays as it was.
void dropDirectory(ReplacedDirectory& directory);

// Puts each file closed by closeFileKeepingTarget, and each directory made
// by createDirectoryForReplacing, in its target's place, all or none: on any
// failure every target is left as it was, and the run ends with the DOS
// error of the failure. Files and directories with nothing pending are
// passed over.
void commitReplacements(std::span<TextFile* const> files, std::span<ReplacedDirectory* const> directories = {},
                        std::source_location where = std::source_location::current());
void commitReplacements(std::initializer_list<TextFile*> files,
                        std::source_location where = std::source_location::current());

// Puts back every file of a replacement that a run of this user died inside,
// as the journal it left tells; a replacement still going on in a live run
// is left to it. Called at the start of a program that replaces files, and
// again by every replacing create and commit (which then finds nothing to
// do, unless a run died meanwhile). A file that cannot be put
// back ends the run with its DOS error, the journal kept for the next run.
void recoverInterruptedReplacements(std::source_location where = std::source_location::current());

// The directory the journals are kept in, or empty when none can be used.
std::string replacementJournalDirectory();

}  // namespace dos
