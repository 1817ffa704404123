// Every fault the emulated scanner can make, at every command of a scan,
// through the whole stack (stand-in source manager, QVSRCE.DS, QVDEVM.DLL,
// QVCOMX.DLL, the QVSCANIO stand-in): opening the source and a native
// transfer either come through with the scanner's exact pattern, or fail
// with TWRC_FAILURE and a message box (TWRC_CANCEL only when cancelled),
// with no image handed over; and the next scan is the pattern again.
//
// The emulator reads its configuration and counts commands once per
// process, so each cell of the table runs in a process of its own. A clean
// run first logs the exchanges of an open and a scan; the table is every
// fault kind at the first occurrence of each command the scan sends after
// the open (and at each command of the open), with the data blocks at the
// first, middle and last one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver_folder.h"
#include "message_box_hook.h"
#include "scan_test_support.h"

namespace qv {
namespace test {
namespace {

const char kCellVariable[] = "QV_FAULT_CELL";
const char* const kKinds[] = {"wrongack", "noreply", "short",   "long",    "badblock",
                              "errorbyte", "jam",    "garbage", "notready"};

std::string LogPath() { return BinFolder() + "\\fault_matrix_exchanges.log"; }
std::string OpenLinesPath() { return BinFolder() + "\\fault_matrix_open_lines.txt"; }

struct Cell {
  std::string kind, command;
  int occurrence;
  std::string Line() const {
    // A bad block size announces a block of 3 bytes; garbage replies 0xA5.
    const char* value = kind == "badblock" ? " 3" : kind == "garbage" ? " 165" : "";
    return "fault=" + kind + " " + command + " " + std::to_string(occurrence) + value + "\n";
  }
  std::string Name() const { return kind + " at " + command + " #" + std::to_string(occurrence); }
};

// Starts this program again on the child test with the cell's fault (none
// for the clean run); null when it cannot.
HANDLE StartCell(const std::string& faultLine) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe + "\" --gtest_filter=FaultMatrix.OneCell";
  SetEnvironmentVariableA(kCellVariable, faultLine.empty() ? "clean" : faultLine.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(kCellVariable, nullptr);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for a cell's process; its exit code (99 when it hangs).
DWORD EndCell(HANDLE process) {
  if (!process) return 98;
  DWORD code = 99;
  if (WaitForSingleObject(process, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(process, 99);
  } else {
    GetExitCodeProcess(process, &code);
  }
  CloseHandle(process);
  return code;
}

// Cells that fail today, each a fault of the stack still to be mended: a
// start reply one byte too long shifts the image by a byte, which the
// protocol gives no way to see, and the scan is reported done. A listed cell that
// passes fails the table, so that the list only ever shrinks.
const std::set<std::string>& OpenFaults() {
  static const std::set<std::string> cells = {
    "long at FS G #0",
  };
  return cells;
}

// Some faults exist only at one place: a block size and not-ready in the
// start's reply, the error byte in a data block.
bool Applies(const std::string& kind, const std::string& command) {
  if (kind == "badblock" || kind == "notready") return command == "FS G";
  if (kind == "errorbyte") return command == "block";
  return true;
}

// The fault of a cell's line, "fault=KIND COMMAND OCCURRENCE [VALUE]".
void ParseFault(const std::string& line, std::string* kind, std::string* command) {
  std::istringstream words(line.substr(line.find('=') + 1));
  words >> *kind;
  std::string word;
  command->clear();
  while (words >> word && word.find_first_not_of("0123456789") != std::string::npos)
    *command += (command->empty() ? "" : " ") + word;
}

const char kNotReady[] = "Scanner not ready, Check that the scanner is turned on";
const char kNoResponse[] = "Scanner did not respond to command";
const char kImageFailed[] = "Scanner failed to send image during scan";
const char kUnexpected[] = "Unexpected error occurred";
const char kCopying[] =
    "Can not use the scanner while copying is in progress.\n"
    "Please wait until copying is completed, and try again.";

// The message of a scan that fails through a fault at this command of the
// scan, worked out from where the device module notices it: every failure
// of the tables, coefficients and parameter block and a start reply that
// cannot be read give 22 (not ready); a start reply announcing blocks the
// parameters cannot have (a short one takes the first image byte into its
// sizes), and a data block that does not come whole, give 9; a block whose
// error byte is set (by the fault or by garbage) while the status shows
// nothing gives 0; a status query without its reply gives 7, one of garbage
// (0xA5) reads as not ready, and one with a byte too many puts it in front
// of the start reply (22); a byte too many behind the parameter block's
// acknowledgement heads the lamp check's status, whose 0xEE reads as
// copying (39). A jam
// shows in no status of a scanner without a feeder: the start stays
// refused (22), a block fails with its error byte (0). Null: no failure is
// expected from this fault here.
const char* ExpectedMessage(const std::string& kind, const std::string& command) {
  if (kind == "jam") return command == "block" ? kUnexpected : kNotReady;
  if (command == "block")
    return kind == "errorbyte" || kind == "garbage" ? kUnexpected : kImageFailed;
  if (command == "FS W param" && kind == "long") return kCopying;
  if (command == "FS G") return kind == "badblock" || kind == "short" ? kImageFailed : kNotReady;
  if (command == "FS F") {
    if (kind == "long" || kind == "garbage") return kNotReady;
    return kind == "noreply" || kind == "short" ? kNoResponse : nullptr;
  }
  for (const char* c : {"ESC z", "ESC m", "FS W"})
    if (command.compare(0, std::strlen(c), c) == 0) return kNotReady;
  return nullptr;
}

class FaultMatrix : public ScanFixture {
 protected:
  void SetUp() override {
    char cell[256] = {};
    const DWORD n = GetEnvironmentVariableA(kCellVariable, cell, sizeof cell);
    inCell_ = n > 0 && n < sizeof cell;
    if (!inCell_) {
      // The table's own process installs the driver folder once; the cells
      // run beside each other over it.
      ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
      return;
    }
    clean_ = std::string(cell) == "clean";
    SetEnvironmentVariableA("QV_EMULATOR_LOG", clean_ ? LogPath().c_str() : nullptr);
    // A configuration file of the cell's own.
    const std::string config =
        BinFolder() + "\\fault_matrix_" + std::to_string(GetCurrentProcessId()) + ".conf";
    FILE* f = std::fopen(config.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!clean_) std::fputs(cell, f);
    std::fclose(f);
    configPath_ = config;
    SetEnvironmentVariableA("QV_EMULATOR_CONFIG", config.c_str());
    // The emulated scanner lives in the parallel-port stand-in, which the
    // port driver unloads when a failed open closes the device; a real
    // scanner stays as the fault left it, so the cell keeps the stand-in
    // (and with it the one scanner of the process) loaded throughout.
    scanner_ = LoadLibraryA(DriverFile("QVSCANIO.DLL").c_str());
    ASSERT_NE(nullptr, scanner_);
    ASSERT_TRUE(dsm.ok());
    HWND none = nullptr;
    ASSERT_EQ(TWRC_SUCCESS, dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
    ASSERT_TRUE(AnswerMessageBoxes());
  }
  void TearDown() override {
    if (!inCell_) return;
    StopAnsweringMessageBoxes();
    ScanFixture::TearDown();
    FreeLibrary(scanner_);
    DeleteFileA(configPath_.c_str());
  }

  // A native colour scan of 4 x 0.25 inches at 300 dpi: what it answered.
  TW_UINT16 Scan(Image* image) {
    Configure(TWPT_RGB, 300, 4.0, TWSX_NATIVE);
    const TW_UINT16 ready = EnableWithoutUi();
    if (ready != MSG_XFERREADY) return 0xFFFF;
    TW_UINT16 rc = 0;
    NativeImage(image, &rc);  // and no handle unless it is done
    EndTransfer();
    Disable();
    return rc;
  }

  // The scan through the fault: what the source answered, whatever it was.
  TW_UINT16 ScanThroughFault(Image* image) {
    Configure(TWPT_RGB, 300, 4.0, TWSX_NATIVE);
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    const TW_UINT16 enable = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    TW_UINT16 rc = enable == TWRC_SUCCESS && NextSourceMessage() == MSG_XFERREADY ? 0 : kNotEnabled;
    if (rc == 0) {
      NativeImage(image, &rc);  // which checks that a failure hands over no image
      TW_PENDINGXFERS pending{};
      Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    }
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    return rc;
  }

  static constexpr TW_UINT16 kNotEnabled = 0xFFFF;
  bool inCell_ = false, clean_ = false;
  std::string configPath_;
  HMODULE scanner_ = nullptr;
};

const Image& Pattern() {
  static const Image pattern = PatternImage(TWPT_RGB, 1200, 75);
  return pattern;
}

TEST_F(FaultMatrix, OneCell) {
  if (!inCell_) return;
  std::ostringstream outcome;
  TW_UINT16 open = OpenSource();
  outcome << "open " << open;
  if (open != TWRC_SUCCESS) {
    EXPECT_EQ(TWRC_FAILURE, open);
    // Only printing in progress is shown when an open fails; the
    // application hears the rest from the condition code.
    EXPECT_TRUE(AnsweredBoxTexts().empty()) << "a message at a failed open";
    source.Id = 0;
    open = OpenSource();  // the fault struck once
    ASSERT_EQ(TWRC_SUCCESS, open) << "condition " << dsm.SourceStatus(&source) << " after "
                                  << outcome.str();
  } else if (clean_) {
    FILE* f = std::fopen(OpenLinesPath().c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "%zu\n", LoggedCommands(LogPath()).size());
    std::fclose(f);
  }
  Image image;
  const TW_UINT16 rc = ScanThroughFault(&image);
  outcome << ", transfer " << (rc == kNotEnabled ? std::string("not enabled") : std::to_string(rc));
  if (rc == TWRC_XFERDONE) {
    ExpectSameImage(Pattern(), image, "a scan through the fault");
  } else {
    EXPECT_TRUE(rc == TWRC_FAILURE || rc == TWRC_CANCEL || rc == kNotEnabled) << rc;
  }
  const std::vector<std::string> boxes = AnsweredBoxTexts();
  if (rc == TWRC_FAILURE || rc == kNotEnabled) {
    EXPECT_EQ(1u, boxes.size()) << "one message for the failure";
  }
  for (const std::string& b : boxes) outcome << ", \"" << b << "\"";
  std::printf("cell: %s\n", outcome.str().c_str());
  if (clean_) {
    EXPECT_EQ(TWRC_XFERDONE, rc);
  }
  char cell[256] = {};
  GetEnvironmentVariableA(kCellVariable, cell, sizeof cell);
  std::string kind, command;
  ParseFault(cell, &kind, &command);
  if (!clean_ && !boxes.empty() && (rc == TWRC_FAILURE || rc == kNotEnabled)) {
    if (const char* want = ExpectedMessage(kind, command)) {
      EXPECT_EQ(want, boxes.front()) << "the message of " << kind << " at " << command;
    }
  }
  // A jam stays until the paper is taken out: the next scan cannot work.
  if (kind == "jam") return;

  AnsweredBoxes().clear();
  Image next;
  EXPECT_EQ(TWRC_XFERDONE, Scan(&next)) << "the scan after the fault";
  ExpectSameImage(Pattern(), next, "the scan after the fault");
  EXPECT_TRUE(AnsweredBoxTexts().empty());
}

TEST_F(FaultMatrix, EveryFaultAtEveryCommand) {
  if (inCell_) return;
  ASSERT_EQ(0u, EndCell(StartCell(""))) << "the clean run";
  const std::vector<std::string> log = LoggedCommands(LogPath());
  size_t openLines = 0;
  FILE* f = std::fopen(OpenLinesPath().c_str(), "rb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(1, std::fscanf(f, "%zu", &openLines));
  std::fclose(f);
  ASSERT_LT(openLines, log.size());

  // Each command's first occurrence in the open and in the scan; the
  // first scan's data blocks (the first comes with the start's reply, each
  // acknowledgement brings the next) at the first, middle and last one.
  std::vector<Cell> targets;
  std::map<std::string, int> seen;
  std::set<std::string> taken;
  int blocks = 0;
  bool inFirstScan = false;
  for (size_t i = 0; i < log.size(); ++i) {
    const std::string& c = log[i];
    const int occurrence = seen[c]++;
    if (i >= openLines && c == "FS G") inFirstScan = blocks == 0;
    if (c == "ACK") {
      if (inFirstScan) ++blocks;
      continue;
    }
    if (inFirstScan && c == "FS G") ++blocks;
    if (c != "FS G") inFirstScan = false;
    const std::string key = c + (i < openLines ? " open" : " scan");
    if (taken.insert(key).second) targets.push_back({"", c, occurrence});
  }
  ASSERT_GE(blocks, 3) << "the scan should take several blocks";
  for (int b : std::set<int>{0, blocks / 2, blocks - 1}) targets.push_back({"", "block", b});
  std::printf("fault matrix: %d blocks in the scan, %zu places\n", blocks, targets.size());

  std::vector<Cell> cells;
  for (const char* kind : kKinds) {
    for (Cell cell : targets) {
      cell.kind = kind;
      // QV_FAULT_ONLY=TEXT runs only the cells whose fault line holds TEXT.
      char only[64] = {};
      GetEnvironmentVariableA("QV_FAULT_ONLY", only, sizeof only);
      if (Applies(cell.kind, cell.command) && cell.Line().find(only) != std::string::npos)
        cells.push_back(cell);
    }
  }
  // Four cells at a time.
  std::vector<std::string> failed, mended, open;
  std::vector<std::pair<HANDLE, size_t>> running;
  for (size_t next = 0; next < cells.size() || !running.empty();) {
    if (next < cells.size() && running.size() < 4) {
      running.push_back({StartCell(cells[next].Line()), next});
      ++next;
      continue;
    }
    const auto [process, index] = running.front();
    running.erase(running.begin());
    const std::string name = cells[index].Name();
    const bool known = OpenFaults().count(name) != 0;
    if (EndCell(process) != 0) {
      (known ? open : failed).push_back(name);
    } else if (known) {
      mended.push_back(name);
    }
  }
  std::printf("fault matrix: %zu cells, %zu pass, %zu open faults, %zu new failures\n",
              cells.size(), cells.size() - failed.size() - open.size(), open.size(),
              failed.size());
  std::string list;
  for (const std::string& name : failed) list += "\n  " + name;
  EXPECT_TRUE(failed.empty()) << "cells that failed (their output is above):" << list;
  list.clear();
  for (const std::string& name : mended) list += "\n  " + name;
  EXPECT_TRUE(mended.empty()) << "mended: take these out of OpenFaults():" << list;
}

}  // namespace
}  // namespace test
}  // namespace qv
