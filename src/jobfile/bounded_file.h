// The bounded regular-file read lives with the platform services, which the registry file
// reader shares; job file code may keep including it from here.
#pragma once

#include "platform/bounded_file.h"
