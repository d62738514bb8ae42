// For a test that saves the game's ini file: while this lives, GetModuleFileNameA names a program
// in a fresh folder of the test's own, so that the ini lies there and not in the build's program
// folder, which the test programs share with each other and with the client that process tests
// start.
#pragma once

#include "platform/kernel/Files.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class OwnProgramFolder {
 public:
  OwnProgramFolder() { platform::SetModuleFileNameOverride(m_dir.File("pxqd")); }
  ~OwnProgramFolder() { platform::SetModuleFileNameOverride(""); }
  OwnProgramFolder(const OwnProgramFolder&) = delete;
  OwnProgramFolder& operator=(const OwnProgramFolder&) = delete;

 private:
  TempDir m_dir;
};

}  // namespace testsupport
