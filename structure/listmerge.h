#ifndef LISTMERGE_H
#define LISTMERGE_H

#include "listdifference.h"

class AddonStructure;

// When another program changed the launch file while the window had it open, the window's own
// changes are applied to that program's version instead of replacing it.
namespace listmerge {

// Applies what changed from base (the list as it was read) to ours (the list as the window has
// it) to theirs (the list another program wrote meanwhile), in place: entries ours added are
// added, entries ours removed are removed, settings ours changed are set; entries are matched by
// Name (letter case ignored), a Name that stands more than once by Name and Path, and an entry
// found by neither by its Path. Where both changed the same setting, ours keeps its value; an
// entry ours changed and theirs removed comes back as ours has it. Returns what theirs brought
// into the list: the difference from ours to the merged list.
listdifference::Difference applyChanges(
    const AddonStructure &base, const AddonStructure &ours, AddonStructure &theirs);

} // namespace listmerge

#endif // LISTMERGE_H
