// The test shard helper now lives with the other process helpers; kept here for the
// folders that still include it by this path.
#pragma once
#include "support/ShardProcess.h"
