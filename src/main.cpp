#include "driver/Program.h"

int main(int argc, char** argv)
{
    return reelpack::ProgramMain(argc, argv);
}
