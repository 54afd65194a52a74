/*
 * Prepares the host process before ProgramMain runs and supplies the exit code.
 */
#include "dos/host/HostProcess.h"
#include "driver/Program.h"

int main(int argc, char** argv)
{
    reelpack::PrepareHostProcess();
    return reelpack::ProgramMain(argc, argv);
}
