// Filled by the fixture writer.
#include "support/PackageFixtures.h"
