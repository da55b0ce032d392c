-- The whole schema, for SQLite and PostgreSQL. It runs in one transaction at every start, so each
-- statement leaves alone what exists already. The driver fills in:
--   {text}     UTF-8 text of any length, ordered by its bytes
--   {clob}     any bytes
--   {rowid}    after the last column: makes "order by rowid" give the order of insertion
--   {options}  what makes a table refuse values of the wrong type
--   {unique C} a table constraint that keeps text column C unique, however long its values are
-- A statement that names {store} runs once for each of the three tables of records.
-- Several tables are written without a column list, so the order of their columns is fixed.

-- Counters and FDN ids ---------------------------------------------------------------------------

create table if not exists tbl_fm_counter (
  Name {text} primary key,
  LastId integer not null
) {options};

create table if not exists tbl_fdn (
  Id integer primary key,
  FDN {text} not null,
  constraint tbl_fdn_fdn {unique FDN}
) {options};

-- The claim: the token of the service that took it last -------------------------------------------

create table if not exists tbl_fm_claim (
  Id integer primary key,
  Token {text} not null
) {options};

-- Rule owners ------------------------------------------------------------------------------------

create table if not exists tbl_func_rule_relation (
  FuncType {text} not null,
  RuleID integer not null,
  FuncID {text} not null,
  primary key (FuncType, RuleID)
) {options};

-- Shield rules and northbound filter rules -------------------------------------------------------

-- Active is 0 or 1 for a shield rule, and 100 or 101 for a northbound rule.
create table if not exists tbl_alarm_shield_rule (
  ID integer primary key,
  Active integer not null,
  AlarmRule {clob} not null,
  Memo {text} not null
) {options};

-- One row for each value of a rule's NE sources, such as "NETYPE=-1". They are written before the
-- rule's row and may repeat. Their order matters, since only a first value can stand for all NEs.
create table if not exists tbl_alarm_shield_id (
  ID integer not null,
  NESource {text} not null
  {rowid}
) {options};

create index if not exists tbl_alarm_shield_id_rule on tbl_alarm_shield_id (ID);

-- The NE sources of the rules that are being written.
create table if not exists t_shield_id_tmp (
  ID integer not null,
  NESource {text} not null
  {rowid}
) {options};

-- Redefinition rules, alarm names and the ADMC set -----------------------------------------------

create table if not exists tbl_alarm_redefine (
  RuleID integer primary key,
  RuleType integer not null,
  NewLevel integer not null,
  OldLevel integer not null,
  NewType integer not null,
  OldType integer not null,
  IsAllNetwork integer not null,
  Active integer not null,
  NEType integer not null,
  AlarmID integer not null,
  NewName {text} not null,
  OldName {text} not null,
  Remarks {text} not null,
  TimeCondFirst {text} not null,
  TimeCondSecond {text} not null
) {options};

create table if not exists tbl_alarm_redefine_ne (
  RuleID integer not null,
  FDN {text} not null,
  primary key (RuleID, FDN)
) {options};

create table if not exists tbl_alarm_name (
  NEType integer not null,
  AlarmID integer not null,
  Ordinal integer not null,
  Name {text} not null,
  primary key (NEType, AlarmID, Ordinal)
) {options};

-- The kinds whose name in force is not their first base name.
create table if not exists tbl_alarm_renaming (
  NEType integer not null,
  AlarmID integer not null,
  Name {text} not null,
  primary key (NEType, AlarmID)
) {options};

create table if not exists tbl_admc_config (
  NEType integer not null,
  AlarmID integer not null,
  primary key (NEType, AlarmID)
) {options};

-- Auto-acknowledge rules -------------------------------------------------------------------------

-- The rule of an alarm level has the negated level as its id. Custom rules count up from 1.
create table if not exists tbl_auto_conf (
  RuleId integer primary key,
  Active integer not null,
  AckType integer not null,
  AckCond {clob} not null,
  Memo {text} not null
) {options};

create table if not exists tbl_fm_name_value (
  name {text} primary key,
  value {text} not null
) {options};

-- Alarms and events ------------------------------------------------------------------------------

-- para6 and Id are the alarm kind, para8 the flag word. A record without a link has -1 in LinkFDNId
-- and LinkType.
create table if not exists {store} (
  LogId integer primary key,
  NEFDNId integer not null,
  FDNId integer not null,
  NEType integer not null,
  para6 integer not null,
  Id integer not null,
  AlmLevel integer not null,
  Type integer not null,
  IsCleared integer not null,
  IsConfirmed integer not null,
  specialAlarmStatus integer not null,
  OccurUtc integer not null,
  OccurDst integer not null,
  OccurTime integer not null,
  LinkFDNId integer not null,
  LinkType integer not null,
  LogType integer not null,
  AgentCsn integer not null,
  EventSubType integer not null,
  ClearUtc integer not null,
  ClearDst integer not null,
  AckUtc integer not null,
  AckDst integer not null,
  AckMarker integer not null,
  StateFlags integer not null,
  para8 integer not null,
  CommentOperator integer not null,
  CommentUtc integer not null,
  shortComment {text} not null,
  NEFDN {text} not null,
  NEOid {text} not null,
  FDN {text} not null,
  LinkFDN {text} not null,
  MoName {text} not null,
  ExtendInfo {text} not null
) {options};

create index if not exists {store}_occurred on {store} (OccurUtc);

-- Knowledge and groups ---------------------------------------------------------------------------

create table if not exists tbl_alm_info (
  NEType integer not null,
  AlarmID integer not null,
  Knowlg {clob} not null,
  primary key (NEType, AlarmID)
) {options};

create table if not exists tbl_name_group (
  GroupID integer primary key,
  Owner integer not null,
  Name {text} not null,
  Remark {text} not null,
  GroupType integer not null
) {options};

create table if not exists tbl_name_group_member (
  GroupID integer not null,
  Place integer not null,
  NEType integer not null,
  AlarmID integer not null,
  primary key (GroupID, Place)
) {options};

create table if not exists tbl_object_group (
  GroupID integer primary key,
  Owner integer not null,
  Name {text} not null,
  Remark {text} not null
) {options};

create table if not exists tbl_object_group_member (
  GroupID integer not null,
  Place integer not null,
  FDNId integer not null,
  primary key (GroupID, Place)
) {options};

-- User templates ---------------------------------------------------------------------------------

create table if not exists tbl_user_template (
  userId integer not null,
  name {text} not null,
  type integer not null,
  content {clob} not null,
  isShared integer not null,
  memo {text} not null,
  primary key (userId, name)
) {options};

-- Lets SQLite list all users' templates without reading through their content to reach isShared.
create index if not exists tbl_user_template_listing
  on tbl_user_template (userId, name, type, isShared);

-- The flags of one user on one template.
create table if not exists tbl_user_template_attr (
  userid integer not null,
  autoLoad integer not null,
  autoOpen integer not null,
  addition integer not null,
  ownerid integer not null,
  name {text} not null,
  type integer not null,
  primary key (userid, ownerid, name)
) {options};

create index if not exists tbl_user_template_attr_template
  on tbl_user_template_attr (ownerid, name);

-- NE synchronisation -----------------------------------------------------------------------------

-- The host writes the rows of single NEs. The whole-network row has the empty NeOid.
create table if not exists tbl_ne_auto_syn_attr (
  NeOid {text} not null,
  IsAllNetwork integer not null,
  SynCycle integer not null,
  IsStartSyn integer not null,
  IsRecoverSyn integer not null
) {options};
