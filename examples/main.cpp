// An example host: a day in a small network. It uses the database of ZOVORU_FM_DB, or else a SQLite
// file, and expects to have it to itself. Traces go to zovoru-demo.log.
#include <exception>
#include <iostream>

#include "scenes.h"

namespace demo {
namespace {

void scene(const char* title) { std::cout << title << '\n'; }

// Each rule of the story names NEs, so it goes with them.
void clearEarlierRun(const std::shared_ptr<Network>& network) {
  const Service service(network);
  for (const char* fdn : {kHarbour, kAirport, kStation}) forgetNE(fdn);
  deleteTemplate();
}

void workForADay(const std::shared_ptr<Network>& network) {
  const Service service(network, std::make_shared<NoticePrinter>());

  scene("Ada adds three rules.");
  hideOpenDoors();
  renameFanFailure();
  acknowledgeClearedFansByRule();

  scene("Three routers report 9 alarms, of which the shield rule hides 2.");
  synchronise(*network);
  const AlmRecordList page = showAlarms(*network, 7);

  scene("Ada comments on the first one, and shares a template.");
  comment(page.front());
  shareTemplate();
  openSharedTemplate();

  scene("The harbour's fan is repaired.");
  repairFan(*network);

  scene("The two noisiest routers:");
  showNoisiestNEs();

  scene("The station's router is dismantled.");
  network->dismantle(kStation);
  forgetNE(kStation);

  scene("Ada's session ends.");
  endSession();
}

void comeBack(const std::shared_ptr<Network>& network) {
  const Service service(network);

  scene("The service stops, starts again, and finds it all.");
  showRules();
  const AlmRecordList page = showAlarms(*network, 5);
  expect(!page.front().Comment.Text.empty(), "the comment is still there");
  openSharedTemplate();
}

}  // namespace
}  // namespace demo

int main() try {
  const auto network = std::make_shared<demo::Network>();
  demo::clearEarlierRun(network);
  demo::workForADay(network);
  demo::comeBack(network);
} catch (const std::exception& error) {
  std::cerr << "The example failed: " << error.what() << '\n';
  return 1;
}
