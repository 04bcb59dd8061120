#pragma once

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/comparison/LXCCComparisonOperations.h"

// The comparison tools' operations served by the Control Center's action target: each one
// is the target's comparison action, and all stay empty when the target (null in the
// snapshot modes) offers none. The target must outlive the tools.
LXCCComparisonOperations LXCCComparisonOperationsForActionTarget(LXControlCenterActionTarget *target);
