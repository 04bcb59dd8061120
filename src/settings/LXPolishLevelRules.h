#pragma once

#include <QString>

// The rule texts of the three preset polish levels, each inserted into the wrapper.
QString LXPolishLevelOneRules();
QString LXPolishLevelTwoRules();
QString LXPolishLevelThreeRules();
