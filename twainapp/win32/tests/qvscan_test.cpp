// qvscan run as a program against the data source installed in the test
// prefix's driver folder, through the stand-in source manager.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_install.h"

namespace {

using qv::test::BinFolder;
using qv::test::DeviceModule;

// The emulated scanner behind the real device module when it is built.
#if defined(QV_REAL_STACK)
const DeviceModule kStack = DeviceModule::kReal;
const char kScannerName[] = "Quiral Scan 4100";
#else
const DeviceModule kStack = DeviceModule::kTest;
// The four trailing blanks belong to the expected value: the session test compares the whole
// output, so trimming them would make it fail.
const char kScannerName[] = "TEST FLATBED    ";
#endif

struct RunResult {
  // Starts at a value none of the tests expect, so a run whose output file or process could not be
  // created fails the exit code checks.
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};

// Runs qvscan.exe to its end and returns its exit code with standard output and standard error
// merged in one string. The output goes through a file and not a pipe, so the child cannot block
// on a full pipe while this side waits for it to exit.
RunResult RunQvscan(const std::string& arguments) {
  RunResult result;
  std::string outPath = BinFolder() + "\\qvscan_test_output.txt";
  // The TRUE makes the file handle inheritable; without it, and the TRUE passed to CreateProcessA,
  // the child could not write to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return result;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // The quotes keep a folder name with spaces in one piece, and the string is a local variable
  // because CreateProcessA takes a writable command line.
  std::string line = "\"" + BinFolder() + "\\qvscan.exe\" " + arguments;
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // This must come before the file is opened again: that open shares reading only, so it would
  // fail while a handle with write access is still open.
  CloseHandle(out);
  HANDLE in = CreateFileA(outPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  char buf[4096];
  DWORD n = 0;
  while (in != INVALID_HANDLE_VALUE && ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) {
    result.output.append(buf, n);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  // The read handle has to be closed by now, as it was opened without delete sharing.
  DeleteFileA(outPath.c_str());
  // Lines end in CR LF on this side.
  std::string clean;
  for (char c : result.output) {
    if (c != '\r') clean += c;
  }
  result.output = clean;
  return result;
}

const char kIdentityLine[] =
    "ORVEX Quiral Scan FB | ORVEX | ORVEX Flatbed Scanner | version 1.0 1.00 | protocol 1.7 | "
    "groups 0x3\n";

TEST(QvscanTest, ListsTheSource) {
  ASSERT_TRUE(qv::test::InstallDriverFolder(kStack));
  RunResult r = RunQvscan("list");
  EXPECT_EQ(0u, r.exitCode);
  // A search, not a comparison, so further lines may stand around the expected one.
  EXPECT_NE(std::string::npos, r.output.find(kIdentityLine)) << r.output;
}

TEST(QvscanTest, NegotiatesEnablesAndReopensInOneSession) {
  ASSERT_TRUE(qv::test::InstallDriverFolder(kStack));
  // The words run in order within one process: the value is set to 1 and read back, reset to 2,
  // and read once more after the source was closed and reopened.
  RunResult r = RunQvscan(
      "-s \"ORVEX Quiral Scan FB\" identity get 0x0101 set 0x0101 uint16 1 current 0x0101 "
      "reset 0x0101 current 0x0101 get 0x1118 get 0x800C enable close open current 0x0101");
  EXPECT_EQ(0u, r.exitCode);
  EXPECT_EQ(std::string("opened ORVEX Quiral Scan FB\n") + kIdentityLine +
                "0x0101: enumeration uint16 items 0 1 2 current 2 default 2\n"
                "0x0101: set\n"
                "0x0101: onevalue uint16 1\n"
                "0x0101: reset\n"
                "0x0101: onevalue uint16 2\n"
                // the level-7 list of the test scanner: 50 to 9600 dpi
                "0x1118: range fix32 min 50 max 9600 step 1 default 300 current 300\n"
                "0x800C: onevalue str32 \"" + kScannerName + "\"\n"
                "transfer ready\n"
                "closed\n"
                "opened ORVEX Quiral Scan FB\n"
                "0x0101: onevalue uint16 2\n",
            r.output);
}

TEST(QvscanTest, ReportsTheSourcesConditionCode) {
  ASSERT_TRUE(qv::test::InstallDriverFolder(kStack));
  // Here a source is open when the failure comes, as the "opened" line shows; in the next run the
  // open itself fails. Code 6 is TWAIN's TWCC_BADCAP and 3 its TWCC_NODS.
  RunResult r = RunQvscan("get 0x1116");  // listed as supported, but without a member
  EXPECT_EQ(1u, r.exitCode);
  EXPECT_EQ("opened ORVEX Quiral Scan FB\nget: failed, return code 1, condition code 6\n",
            r.output);
  r = RunQvscan("-s \"No Such Scanner\" identity");
  EXPECT_EQ(1u, r.exitCode);
  EXPECT_EQ("open: failed, return code 1, condition code 3\n", r.output);
  // An unknown command word gives exit code 2, apart from the 1 of a TWAIN operation that failed.
  r = RunQvscan("frobnicate");
  EXPECT_EQ(2u, r.exitCode);
}

}  // namespace
