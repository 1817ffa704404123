// The messages the source shows while it is being listed and opened. The
// message boxes are real: a hook on the test's thread reads and closes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "message_box_hook.h"
#include "test_install.h"

namespace qv {
namespace test {
namespace {

// Watches the thread's message boxes while the source manager is open.
class SourceMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AnswerMessageBoxes());
  }
  void TearDown() override {
    HWND none = nullptr;
    if (dsm_) (*dsm_)(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &none);
    delete dsm_;
    StopAnsweringMessageBoxes();
  }
  // Loads and opens the source manager once the driver folder is ready.
  SourceManager& Manager() {
    dsm_ = new SourceManager;
    HWND none = nullptr;
    EXPECT_TRUE(dsm_->ok()) << dsm_->path();
    if (dsm_->ok()) {
      EXPECT_EQ(TWRC_SUCCESS, (*dsm_)(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none));
    }
    return *dsm_;
  }

 private:
  SourceManager* dsm_ = nullptr;
};

// Without QVDEVM.DLL in the driver folder the source shows its message and
// refuses to work, so the source manager does not list it.
TEST_F(SourceMessagesTest, MissingDeviceModuleIsShownAndTheSourceNotListed) {
  ASSERT_TRUE(InstallDriverFolder(false));
  SourceManager& dsm = Manager();
  ASSERT_TRUE(dsm.ok());
  TW_IDENTITY id{};
  for (TW_UINT16 rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
       rc == TWRC_SUCCESS; rc = dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    EXPECT_STRNE("ORVEX Quiral Scan FB", id.ProductName);
  }
  ASSERT_EQ(1u, AnsweredBoxes().size());
  EXPECT_EQ("ORVEX Quiral Scan FB", AnsweredBoxes()[0].caption);
  EXPECT_EQ("Device driver QVDEVM.DLL missing", AnsweredBoxes()[0].text);
}

// The texts the scanning session shows by their string ids are in the
// source's string table (a missing one would show an empty box).
TEST(SourceStrings, TheSessionsNoticesAndMeterTextsAreInTheTable) {
  const struct {
    UINT id;
    const char* text;
  } cases[] = {
      {5, "ORVEX Quiral Scan FB"},
      {14, "Aborting"},
      {22, "Check Document Source setting and Film Adapter switch status."},
      {94, "Paper jammed in the ADF.  \nPlease remove paper."},
      {160, "Processing data. Please wait..."},
      {200, "Scanner is warming up. Please wait..."},
  };
  HMODULE ds = LoadLibraryExA((BinFolder() + "\\QVSRCE.DS").c_str(), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, ds);
  for (const auto& c : cases) {
    char text[512] = {};
    LoadStringA(ds, c.id, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.id;
  }
  FreeLibrary(ds);
}

#if defined(QV_REAL_STACK)
// A scanner that is printing: the open fails with the one open failure the
// source shows at once.
TEST_F(SourceMessagesTest, PrintingInProgressIsShownAtOpen) {
  ASSERT_TRUE(InstallDriverFolder(DeviceModule::kReal));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string config = std::string(temp) + "ds_printing_emulator.cfg";
  std::ofstream(config) << "printing=1\n";
  // The parallel stand-in reads the C library's environment when it loads.
  _putenv(("QV_EMULATOR_CONFIG=" + config).c_str());
  SourceManager& dsm = Manager();
  ASSERT_TRUE(dsm.ok());
  TW_IDENTITY source{};
  std::strcpy(source.ProductName, "ORVEX Quiral Scan FB");
  EXPECT_EQ(TWRC_FAILURE, dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source));
  EXPECT_EQ(TWCC_OPERATIONERROR, dsm.ManagerStatus());
  _putenv("QV_EMULATOR_CONFIG=");
  DeleteFileA(config.c_str());
  ASSERT_EQ(1u, AnsweredBoxes().size());
  EXPECT_EQ("ORVEX Quiral Scan FB", AnsweredBoxes()[0].caption);
  const std::string& text = AnsweredBoxes()[0].text;
  EXPECT_EQ(0u, text.find("Cannot use the scanner while printing is in progress.")) << text;
}
#endif

}  // namespace
}  // namespace test
}  // namespace qv
