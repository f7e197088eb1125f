// The commit of a family of result files (see FileGroup in units.hpp): the
// members take their places one right after the other, each exchanged with
// the earlier file under its name, and the earlier files, now under the
// members' hidden names, go once the whole family is in place; a commit
// that fails midway takes back what had moved. This header is the runtime's
// own: the programs use FileGroup and the units.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/units.hpp"

namespace rt::detail {

// The members of a family, each with its temporary and its result's name.
struct Member {
  Temporary* temp;
  const std::string* path;
};

// Puts a family of finished temporaries in place, in order (see FileGroup),
// while the earlier results stay open (in earlier, for the caller to close).
// The folders of the family are locked meanwhile, so that commits in one
// folder come one after the other; a folder that another process holds
// locked is waited for at most lock_wait (a line on standard error names
// it and the holder), after which the commit fails. With clean_up_first,
// what runs of this suite that were killed left there goes first
// (remove_leftover_temporaries), and a line on standard output says so. A
// failure before the first member moves discards the whole family and
// changes no result; one after it takes back the members that moved and
// discards the family. Both are run-time errors naming the result file.
void put_family_in_place(std::vector<Member>& family, EarlierFiles& earlier, bool clean_up_first,
                         std::chrono::milliseconds lock_wait);

// How many descriptors a group may hold (its members' and the earlier
// results that its commit keeps open) when it would hold wanted: all that
// the process may open but a reserve for the rest of the run (its inputs
// and reports, MPI's connections). The soft limit is raised to the hard one
// the first time a group needs more than it leaves.
std::size_t descriptors_to_hold(std::size_t wanted);

// Whether others than the owner of the folder may make and remove names in
// it: its group or everyone may write it (/tmp, a group's shared or drop
// folder, a folder of mode 0777). There another user may have put anything
// under the name of a run's file before the run: a report or log is
// written only where that is the user's own, and a result file takes the
// place of what stands there only where it is the user's own or the
// folder lets the user replace it (refusal_of).
bool others_may_write(const std::string& folder);
// What a run says of a file under one of its names there that is not its
// user's.
inline constexpr std::string_view another_users_file = "it belongs to another user, in a folder that others may write";

// What a folder lets the run's user do with another user's file under a
// result's name there.
struct FolderAccess {
  // Others than the folder's owner may make and remove names in it
  // (others_may_write).
  bool shared = false;
  // The user may write the folder through its group (the folder's group is
  // one of the user's, and the group may write it: a group's shared
  // folder, 2775), no one else but its owner may (not 0777), and it has no
  // sticky bit: every member may rename or remove any name there, so a
  // member's result takes the place of another member's earlier one by
  // the rename that the folder allows.
  bool members_replace = false;
};
FolderAccess access_of(const std::string& folder);
// Why a result file may not take the place of the file found under its
// name (its mode, owner and number of links), in a folder of that access;
// empty when it may. A directory, never. In a folder that others may
// write, anything of another user's (a file, a symbolic link, a FIFO), as
// a report is refused there: the commit's exchange would put it under a
// hidden name of the run's and remove it after the commit (root's run,
// which no sticky bit stops), or the sticky bit would stop a user's commit
// midway. Where the members of a group replace each other's files
// (members_replace), another member's regular file of no other name is
// replaced as the user's own is; one with another name (a hard link) is
// not.
std::string refusal_of(mode_t mode, uid_t owner, std::uint64_t links, const FolderAccess& folder);

// What the commit takes from the temporaries of result files (units.cpp).
// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path);
// The path under which this process reaches its own open file.
std::string own_proc_path(int fd);
bool same_file(const struct stat& st, std::uint64_t device, std::uint64_t inode);
// Whether the temporary's hidden name is still its own file (not a file,
// link or FIFO put there since).
bool still_ours(const Temporary& t);
// Removes a temporary that will not take its place.
void discard_temporary(Temporary& t);
// Gives a temporary whose text waits in memory its file, with the text
// written into it; false, errno set, when it cannot.
bool make_file_of_text(Temporary& t, const std::string& path);
// Gives an unnamed temporary a hidden name beside path (temporary_name_for),
// entered in the table of temporaries and its folder's record with the
// marks of its file and of the earlier file that an exchange is to put
// under it (none where there is none); a named one has its name already.
// Call with the termination signals held. False, errno set, when no name
// can be given.
bool give_hidden_name(Temporary& t, const std::string& path, const FileMark& earlier);

}  // namespace rt::detail

namespace rt {

// Removes from the folder what runs of this suite that have ended (killed
// with SIGKILL, by the OOM killer or a power loss) left of their
// temporaries, and only what they can be proven to have left: on a file
// system of this machine's own (ext2/3/4, xfs, btrfs, f2fs, zfs, tmpfs,
// overlayfs), each record of temporaries (".kvxtmp.XXXXXXXXXXXX.record",
// see temporaries.hpp) that is a regular file of this user with no other
// name, that proves itself by its first line, and that no running process
// holds (its lock can be taken); of the names it lists, those of the hidden
// form (".name.kvxtmp.XXXXXXXXXXXX") that hold, on the record's device, a
// regular file of this user with no other name (never a hard link) whose
// inode the record lists for that name, not marked to stay, and that no
// process holds open (a write lease can be taken). The record goes with the
// last of them. A file of another user's that such a name holds and the
// record lists (another member's earlier result, hidden by a killed commit
// in a group's shared folder) goes back under its result's name instead,
// and so does, by another member's record there (records are readable by
// the folder's readers), a file of this user's. Returns the lines that say
// what was put back, what could not go back and where it stands, and what
// was removed and where, or, where this user may not list the folder (a
// drop folder, 1733), that nothing there can be found; empty when there is
// nothing to say.
std::string remove_leftover_temporaries(const std::string& folder);

}  // namespace rt
