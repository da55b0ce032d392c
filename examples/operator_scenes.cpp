/*
 * Writes texts through the library as an operator and reads them back. The comment scene needs
 * just an alarm's record: it stores a comment on that alarm and a knowledge text on its kind. The
 * template scenes share what CUserTemplateLog holds: kAda saves a shared template, kBen finds and
 * opens it, and kAda deletes it, so saving must come before opening.
 */
#include <iostream>

#include "fm/alarm_knowledge.h"
#include "fm/short_comments.h"
#include "fm/user_template_log.h"
#include "scenes.h"

namespace demo {
namespace {

constexpr int8_t kQueryTemplate = 1;
// Owner and name together form the key, so saving and deleting must use the same pair.
const templateName_t kNightShift{kAda.UserName, "Night shift"};

}  // namespace

void comment(const AlmRecord_t& alarm) {
  const CAlmShortCommentMgr comments;
  FailedIds failedCsns;
  require(comments.batchOpAlarmComment(kAda, {alarm.LogId}, "Crew on its way", RecordType::Alarm,
                                       failedCsns),
          "commenting");
  std::string text;
  std::string author;
  int32_t utc = 0;
  require(comments.getAlarmComment(alarm.LogId, text, author, utc, RecordType::Alarm),
          "reading the comment");
  std::cout << "  Comment by " << author << ": " << text << '\n';

  CAlmKnowlgLog& knowledge = *CAlmKnowlgLog::instance();
  // Any mode but APPEND_MODE, which is 1, replaces, so the text read back is this one alone.
  const int32_t replace = 0;
  FailedKinds failedKinds;
  require(
      knowledge.Update({{alarm.AlarmInfo, "Check the patch cable first."}}, replace, failedKinds),
      "writing the knowledge text");
  CAlmKnowlgLog::Entries entries;
  // A query for given kinds fails when it finds no entry, so front() has one to return.
  require(knowledge.Query({alarm.AlarmInfo}, entries), "reading the knowledge text");
  std::cout << "  Knowledge: " << entries.front().Knowlg << '\n';
}

void shareTemplate() {
  require(CUserTemplateLog::instance()->AddUserTemplate(kAda, {.type = kQueryTemplate,
                                                               .autoOpen = 1,
                                                               .isShared = 1,
                                                               .key = kNightShift,
                                                               .content = "level=critical"}),
          "saving the template");
}

void openSharedTemplate() {
  const CUserTemplateLog& templates = *CUserTemplateLog::instance();
  TemplateList shared;
  require(templates.GetUserSharedTemplate(kBen, kQueryTemplate, shared), "listing templates");
  // Another template shared under this type would end the scene here.
  expect(shared.size() == 1, "Ben finds one shared template");

  const templateName_t key{shared.front().ownerName, shared.front().name};
  std::string content;
  require(templates.GetUserSpecifiedTemplateContent(kBen, key, content), "opening the template");
  std::cout << "  Ben opens " << key.ownerName << "'s \"" << key.name << "\": " << content << '\n';
}

void deleteTemplate() {
  uint32_t deleted = 0;
  const int32_t result =
      CUserTemplateLog::instance()->DelUserTemplate(kAda, {kNightShift}, deleted);
  // A template that is already gone is accepted, so this can also run before shareTemplate.
  if (result != Result::NoSuchTemplate) require(result, "deleting the template");
}

}  // namespace demo
