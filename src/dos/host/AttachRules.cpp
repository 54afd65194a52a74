/*
 * Takes an attach from the host's current directory to a DOS location: the directory must be
 * known, each root that holds it is offered in turn, and the components below the winner become
 * DOS names. A false return carries its reason in `error`, except from KeepDeepestRoot, where it
 * only means the earlier root stays.
 */
#include "dos/host/AttachRules.h"

#include "dos/DosNames.h"

namespace reelpack {

bool CurrentDirectoryKnown(const HostConfig& config, std::string& error)
{
    if (!config.hostCurrentDirectory.empty()) return true;
    error = "the host's current directory is not known";
    return false;
}

bool KeepDeepestRoot(std::optional<RootHolding>& deepest, const RootHolding& candidate)
{
    // Strictly longer wins: with a root of length 5 kept, another of 5 is turned down and one of 9
    // replaces it.
    if (deepest && candidate.rootLength <= deepest->rootLength) return false;
    deepest = candidate;
    return true;
}

bool DosFormOfCurrentDirectory(std::size_t drive, const std::vector<HostComponent>& components,
                               const std::string& hostCurrent, DirectoryLocation& start, std::string& error)
{
    // `start` is overwritten before anything is checked, so after a false return it may hold only
    // the leading names.
    start.drive = drive;
    start.names.clear();
    for (const HostComponent& component : components) {
        const std::optional<std::string> dosName = component.nameBytes ? VisibleDosName(*component.nameBytes)
                                                                       : std::nullopt;
        if (!dosName) {
            error = "the current directory " + hostCurrent + " has no DOS form: " + component.shown + " is no 8.3 name";
            return false;
        }
        start.names.push_back(*dosName);
    }
    if (FullDosPath(start).size() > maximumDirectoryPathLength) {
        error = "the current directory " + hostCurrent + " has no DOS form: it is longer than DOS's 67 characters";
        return false;
    }
    return true;
}

std::string NoDriveHoldsError(const std::string& hostCurrent)
{
    return "the current directory " + hostCurrent + " lies on no drive";
}

std::string OtherDirectoryError(const std::string& hostCurrent, const DirectoryLocation& start)
{
    return "the current directory " + hostCurrent + " has no DOS form: " + FullDosPath(start) +
           " names another directory";
}

}  // namespace reelpack
