// The commit of a family of result files (see FileGroup in units.hpp): the
// members take their places one right after the other, each exchanged with
// the earlier file under its name, and the earlier files, now under the
// members' hidden names, go once the whole family is in place; a commit
// that fails midway takes back what had moved. This header is the runtime's
// own: the programs use FileGroup and the units.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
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
// A failure before the first member moves discards the whole family and
// changes no result; one after it takes back the members that moved and
// discards the family. Both are run-time errors naming the result file.
void put_family_in_place(std::vector<Member>& family, EarlierFiles& earlier);

// What runs killed before left of the family's results in their folders
// goes (see remove_leftover_temporaries), this run's own temporaries
// apart.
void remove_leftovers_of(const std::vector<Member>& family);

// How many descriptors a group may hold (its members' and the earlier
// results that its commit keeps open) when it would hold wanted: all that
// the process may open but a reserve for the rest of the run (its inputs
// and reports, MPI's connections). The soft limit is raised to the hard one
// the first time a group needs more than it leaves.
std::size_t descriptors_to_hold(std::size_t wanted);

// What the commit takes from the temporaries of result files (units.cpp).
// The path under which this process reaches its own open file.
std::string own_proc_path(int fd);
// A hidden name beside path: ".name." and six letters or digits, which the
// caller makes unique (XXXXXX for mkstemp, or random ones).
std::string hidden_name_for(const std::string& path, bool random);
bool same_file(const struct stat& st, std::uint64_t device, std::uint64_t inode);
// Whether the temporary's hidden name is still its own file (not a file,
// link or FIFO put there since).
bool still_ours(const Temporary& t);
// Removes a temporary that will not take its place.
void discard_temporary(Temporary& t);
// Gives a temporary whose text waits in memory its file, with the text
// written into it; false, errno set, when it cannot.
bool make_file_of_text(Temporary& t, const std::string& path);
// Gives an unnamed temporary a hidden name beside path (entered in the table
// of temporaries at once); a named one has its name already. Call with the
// termination signals held. False, errno set, when no name can be given.
bool give_hidden_name(Temporary& t, const std::string& path);

}  // namespace rt::detail
