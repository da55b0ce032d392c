// An example host. It uses the database of ZOVORU_FM_DB, or else a SQLite file.
#include <iostream>

#include "platform/host/platform.h"

int main() {
  Zovoru::Settings settings;
  if (settings.database.empty()) settings.database = "zovoru-demo.db";
  if (Zovoru::startPlatform(settings) != Zovoru::Result::Ok) return 1;
  std::cout << "The database is open and has all its tables.\n";
  Zovoru::stopPlatform();
}
