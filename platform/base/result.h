// The result codes of both libraries. Clients know them by number, so the numbers never change.
#pragma once

#include <cstdint>

namespace Zovoru::Result {

inline constexpr int32_t Ok = 33000;
inline constexpr int32_t Partial = 33001;  // Some items of a batch failed.
inline constexpr int32_t Fail = 33002;
inline constexpr int32_t Cancelled = 33003;
inline constexpr int32_t NotRunning = 33004;    // Not started, or stopped: nothing was done.
inline constexpr int32_t OtherProcess = 33005;  // Started by the parent of this process.
inline constexpr int32_t OutOfMemory = 33011;
inline constexpr int32_t InvalidInput = 33021;
inline constexpr int32_t NoRight = 33101;
inline constexpr int32_t UnexpectedException = 33720;

// The database.
inline constexpr int32_t SelectFailed = 33031;
inline constexpr int32_t InsertFailed = 33032;
inline constexpr int32_t UpdateFailed = 33033;
inline constexpr int32_t DeleteFailed = 33034;
inline constexpr int32_t NoConnection = 33038;
inline constexpr int32_t WriteFailed = 33039;
inline constexpr int32_t NothingToUpdate = 33041;
inline constexpr int32_t NothingToDelete = 33042;

// Rules.
inline constexpr int32_t RuleConflict = 33049;
inline constexpr int32_t TooManyShieldRules = 33521;
inline constexpr int32_t DuplicateRule = 33522;
inline constexpr int32_t TooManyNorthboundAlarmRules = 33550;
inline constexpr int32_t TooManyNorthboundEventRules = 33551;
inline constexpr int32_t NoWholeNetworkRight = 33771;
inline constexpr int32_t TooManyRedefineRules = 33878;
inline constexpr int32_t TooManyAutoAckRules = 33999;
inline constexpr int32_t IncompleteImport = 34007;

// Stores and queries.
inline constexpr int32_t RecordNotHeld = 33051;
inline constexpr int32_t TooManyQueries = 33710;
inline constexpr int32_t NoSuchQuery = 33711;
inline constexpr int32_t BufferChangedTooMuch = 33712;
inline constexpr int32_t RangeNotInBuffer = 33714;
inline constexpr int32_t AllDataDone = 33876;
inline constexpr int32_t LogBeingDeleted = 33911;

// Statistics.
inline constexpr int32_t UnknownAlarmState = 33073;
inline constexpr int32_t StatisticTooLarge = 33517;
inline constexpr int32_t TooManyStatistics = 33873;

// Comments and knowledge.
inline constexpr int32_t KnowledgeReadFailed = 33047;
inline constexpr int32_t KnowledgeRefused = 33077;
inline constexpr int32_t NoObjectRights = 33901;

// Object groups.
inline constexpr int32_t ObjectGroupNameEmpty = 33321;
inline constexpr int32_t ObjectGroupNameTooLong = 33322;
inline constexpr int32_t ObjectGroupIdInvalid = 33323;
inline constexpr int32_t ObjectGroupRemarkTooLong = 33324;
inline constexpr int32_t TooManyObjectGroups = 33325;
inline constexpr int32_t ObjectGroupTooLarge = 33326;
inline constexpr int32_t NoObjectGroupIds = 33327;

// Alarm name groups.
inline constexpr int32_t NameGroupNameEmpty = 33329;
inline constexpr int32_t NameGroupNameTooLong = 33330;
inline constexpr int32_t NameGroupIdInvalid = 33331;
inline constexpr int32_t NameGroupRemarkTooLong = 33332;
inline constexpr int32_t TooManyNameGroups = 33333;
inline constexpr int32_t NameGroupTooLarge = 33334;
inline constexpr int32_t NoNameGroupIds = 33335;

// User templates.
inline constexpr int32_t TooManyStartTemplates = 33518;
inline constexpr int32_t NoSuchTemplate = 33800;
inline constexpr int32_t TemplateExists = 33801;
inline constexpr int32_t TooManyTemplates = 33802;
inline constexpr int32_t TemplateContentSize = 33913;
inline constexpr int32_t BoardFull = 33998;

// NE synchronisation.
inline constexpr int32_t NEAlreadySynchronising = 33731;
inline constexpr int32_t SynchronisationNotNeeded = 33771;
inline constexpr int32_t NothingToSynchronise = 33912;

// Whether all of a batch, or at least some of it, was done.
constexpr bool isOkOrPartial(int32_t result) { return result == Ok || result == Partial; }

}  // namespace Zovoru::Result
