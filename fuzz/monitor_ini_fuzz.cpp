// The push-button monitor's INI file of any text: the scanners it watches,
// the chosen application, its history, and how a press starts the
// application. Promised: fields no longer than their limits, lists no longer
// than their bounds, a selection inside its list; a start command line whose
// program the C runtime reads back exactly, and whose options an aware
// application reads back exactly (the product and source names come from the
// file and the scanner and must not add or change options); key messages
// only of the two kinds posted.
#include <string>
#include <vector>

#include "command_line_split.h"
#include "fakes.h"
#include "fuzz_input.h"
#include "ini_text.h"
#include "launch.h"
#include "monitor_config.h"

namespace {

using namespace qv::mon;

// The application's version from the file itself, so that the input
// decides it.
class FileAppInfo final : public AppInfo {
 public:
  explicit FileAppInfo(test::MemoryIni& ini) : ini_(ini) {}
  bool FileVersion(const std::string& path, std::string* text) override {
    *text = ini_.GetString("fuzz", "version", "");
    return !path.empty();
  }
  std::string LauncherPath() override { return ini_.GetString("fuzz", "launcher", ""); }

 private:
  test::MemoryIni& ini_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::MemoryIni ini;
  for (const qv::fuzz::IniEntry& e :
       qv::fuzz::ParseIniText(std::string(reinterpret_cast<const char*>(data), size)))
    ini.Set(e.section, e.key, e.value);
  FileAppInfo apps(ini);

  const int scanners = ConfiguredScannerCount(ini);
  QV_FUZZ_CHECK(scanners >= 0 && scanners <= kMaxScanners);
  std::string product, source;
  for (int i = 0; i < kMaxScanners; ++i) {
    const ScannerRecord r = ReadScannerRecord(ini, i);
    QV_FUZZ_CHECK(r.scannerId.size() <= kScannerIdChars);
    QV_FUZZ_CHECK(r.sourceName.size() <= kSourceNameChars);
    QV_FUZZ_CHECK(r.productName.size() <= 16);
    if (UsableScannerId(r.scannerId)) {
      QV_FUZZ_CHECK(!r.scannerId.empty());
      QV_FUZZ_CHECK(r.scannerId.find_first_of("\\/") == std::string::npos);
    }
    if (i == 0) source = r.sourceName;
  }
  product = ini.GetString("fuzz", "product", "Quiral Scan 4100");

  const AppSettings s = ReadAppSettings(ini, apps);
  QV_FUZZ_CHECK(s.chosenPath.size() <= kAppPathChars);
  QV_FUZZ_CHECK(s.historyCount >= 0 && s.historyCount <= kMaxListEntries);

  const History h = ReadHistory(ini, apps);
  QV_FUZZ_CHECK(h.entries.size() <= static_cast<size_t>(kMaxListEntries) + 1);
  QV_FUZZ_CHECK(h.entries.empty() ? h.selected == 0
                                  : h.selected >= 0 && static_cast<size_t>(h.selected) < h.entries.size());

  for (bool aware : {false, true}) {
    const std::string line = AppLaunchCommandLine(s.chosenPath, aware, product, source);
    if (!LaunchablePath(s.chosenPath)) {
      QV_FUZZ_CHECK(line.empty());
      continue;
    }
    std::vector<std::string> argv = test::ParseCommandLine(line);
    QV_FUZZ_CHECK(!argv.empty() && argv[0] == s.chosenPath);
    if (!aware) {
      QV_FUZZ_CHECK(argv.size() == 1);
      continue;
    }
    std::vector<std::string> values;
    QV_FUZZ_CHECK(test::ReadAwareOptions(line, &values));
    QV_FUZZ_CHECK(values == (std::vector<std::string>{"ORVEX Scanner Monitor", product, source, "1"}));
  }

  for (const KeyMessage& m : KeySequenceMessages(s.keySequence))
    QV_FUZZ_CHECK(m.message == kWmKeyDown || m.message == kWmSysChar);
  return 0;
}
