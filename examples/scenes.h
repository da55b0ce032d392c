// The steps of the example. Each needs a running Service, prints what it sees, and throws when the
// library does not do what it should.
#pragma once

#include <cstdint>

#include "host.h"

namespace demo {

// rule_scenes.cpp
void hideOpenDoors();
void renameFanFailure();
void acknowledgeClearedFansByRule();
void showRules();

// alarm_scenes.cpp
void synchronise(const Network& network);
// Opens Ada's query of the current alarms, most severe first, and returns its first page.
AlmRecordList showAlarms(const Network& network, int32_t expectedCount);
void repairFan(Network& network);
void showNoisiestNEs();
void endSession();

// operator_scenes.cpp
void comment(const AlmRecord_t& alarm);
void shareTemplate();
void openSharedTemplate();
void deleteTemplate();

}  // namespace demo
