// The rows of both kinds of group. Everything here works on the caller's connection and throws
// SAException.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/sql/command.h"
#include "platform/tables/groups.h"

namespace Zovoru::GroupRows {

// Where a kind of group is stored, and which field is which column.
template <class Group>
struct Layout;

// A visitor gets each column name together with its field, so one list serves both writing and
// reading. The `auto&` parameter accepts a const object for a write and a mutable one for a read.
template <>
struct Layout<AlarmNameGroupAttr_t> {
  static constexpr const char* kGroups = "tbl_name_group";
  static constexpr const char* kMembers = "tbl_name_group_member";

  static void groupColumns(auto& group, auto visit) {
    visit("Owner", group.Owner);
    visit("Name", group.Name);
    visit("Remark", group.Remark);
    visit("GroupType", group.GroupType);
  }

  static void memberColumns(auto& kind, auto visit) {
    visit("NEType", kind.NEType);
    visit("AlarmID", kind.AlarmID);
  }
};

template <>
struct Layout<ObjectGroupAttr_t> {
  static constexpr const char* kGroups = "tbl_object_group";
  static constexpr const char* kMembers = "tbl_object_group_member";

  static void groupColumns(auto& group, auto visit) {
    visit("Owner", group.Owner);
    visit("Name", group.Name);
    visit("Remark", group.Remark);
  }

  static void memberColumns(auto& fdnId, auto visit) { visit("FDNId", fdnId); }
};

inline SACondition hasId(int32_t id) { return {"GroupID = ?", {id}}; }

// An empty condition drops the where clause, so the statement then covers the whole table.
inline SqlText from(const char* table, const SACondition& which = {}) {
  return SqlText(" from ") + table + (which.empty() ? "" : " where " + which);
}

// Visits the columns of the current row, and reads each into its field.
inline auto readerOf(const SACommand& select) {
  // Holds the command by reference and reads whichever row was fetched last, so the command must
  // outlive the reader. The field's type picks the conversion at compile time.
  return [&select]<class Field>(const char* column, Field& field) {
    if constexpr (std::is_same_v<Field, std::string>) {
      field = select.Field(column).asString();
    } else {
      field = select.Field(column).asLong();
    }
  };
}

template <class Group>
void insertGroup(SAConnection& db, const Group& group) {
  // GroupID is not among the visited columns, so it starts both lists, which then grow in step: an
  // object group gives "GroupID, Owner, Name, Remark" and four placeholders.
  SqlText columns = "GroupID";
  SqlText values("?", {group.GroupID});
  Layout<Group>::groupColumns(group, [&](const char* column, const auto& value) {
    columns += SqlText(", ") + column;
    values += {", ?", {value}};
  });
  executeSql(db, SqlText("insert into ") + Layout<Group>::kGroups + " (" + columns + ") values (" +
                     values + ")");
}

template <class Group>
void insertMembers(SAConnection& db, const Group& group) {
  // The first member supplies the column names below, so an empty list must leave here.
  if (group.Members.empty()) return;
  std::vector<std::string> columns{"GroupID", "Place"};
  Layout<Group>::memberColumns(group.Members.front(),
                               [&](const char* column, int32_t) { columns.emplace_back(column); });
  SACommand batch(db);
  batch.SetTable(Layout<Group>::kMembers, columns);
  batch.SetExecBatch(true);
  // Shared by the whole batch; the loop sets only what differs from row to row.
  batch.Param("GroupID") = group.GroupID;
  int32_t place = 0;
  for (const auto& member : group.Members) {
    // Places count from 1 in list order, which lets readMembers restore that order.
    batch.Param("Place") = ++place;
    Layout<Group>::memberColumns(
        member, [&](const char* column, int32_t value) { batch.Param(column) = value; });
    batch.EndRow();
  }
  batch.Execute();
}

// Writes only the columns whose bits are set in Mask, with one statement for each; without either
// bit nothing is written. The text is bound as a value, while table and column names come from
// constants.
template <class Group>
void updateBasicInfo(SAConnection& db, const Group& group) {
  const auto set = [&](const char* column, const std::string& text) {
    executeSql(db, SqlText("update ") + Layout<Group>::kGroups + " set " + column +
                       SqlText(" = ? where ", {text}) + hasId(group.GroupID));
  };
  if (group.Mask & GroupPart::Name) set("Name", group.Name);
  if (group.Mask & GroupPart::Remark) set("Remark", group.Remark);
}

// Replaces the whole member list, so places start at 1 again and an empty list leaves the group
// without members. Both steps belong in one transaction of the caller, or a failed insert would
// leave the old members deleted.
template <class Group>
void updateMapInfo(SAConnection& db, const Group& group) {
  executeSql(db, "delete" + from(Layout<Group>::kMembers, hasId(group.GroupID)));
  insertMembers(db, group);
}

// Appends each member to the group of its id.
template <class Group>
void readMembers(SAConnection& db, const SACondition& which, std::map<int32_t, Group>& groups) {
  SACommand select(db,
                   "select *" + from(Layout<Group>::kMembers, which) + " order by GroupID, Place");
  select.Execute();
  while (select.FetchNext()) {
    // An id that is not yet in the map gets a new group holding nothing but its members, not even
    // its GroupID. A group without member rows is not touched.
    auto& members = groups[select.Field("GroupID").asLong()].Members;
    Layout<Group>::memberColumns(members.emplace_back(), readerOf(select));
  }
}

}  // namespace Zovoru::GroupRows
