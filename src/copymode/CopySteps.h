#pragma once

// Steps shared by the files of copy mode, not part of its public interface.

#include "copymode/CopyMode.h"

namespace reelpack {

// A target path as built from the destination and a name. It is held wider than a PathString so
// that a target too long for DOS is still printed whole and then refused, never cut short into the
// name of some other file.
using TargetPath = BoundedText<160>;

// The destination (which ends in a backslash or a colon) followed by the name.
TargetPath TargetFor(const Run& run, const PathString& name);

// Where a source name comes from. A name read from a show or a chart is held to the show's own
// directory (IsNameInDirectory); the show's own name was typed by the user, and is looked up by
// whatever path DOS reads in it, as it was when the show was loaded.
enum class SourceOrigin { FromFile, Typed };

// FindFile for a typed name: the same look-up and not-found rule, without the directory check.
bool FindTypedFile(Run& run, const PathString& name, FindBuffer& buffer);

// CopyFile on a target that may not fit in a PathString: such a target is treated as one that
// cannot be created, with status 3, after the same skip rules, announcement and look-up.
bool CopyFileToTarget(Run& run, const PathString& source, const TargetPath& target,
                      SourceOrigin origin = SourceOrigin::FromFile);

}  // namespace reelpack
