// The post-processing as the transfer engines call it: lines go in as the
// device delivers them, in any count per call; the hook gathers them into
// the bands the filters can take and appends the finished lines.
#pragma once

#include <cstdint>
#include <vector>

#include "ini_store.h"
#include "post_processing.h"
#include "scan_record.h"
#include "transfer_seams.h"

namespace qv {

class TransferPostProcessor : public PostProcessor {
 public:
  // `record` is the scan record the device scans with: with de-screening
  // Begin sets its resolution and device area to the de-screening scan.
  TransferPostProcessor(IniStore& ini, ScanRecord& record) : post_(ini), record_(record) {}

  bool Applies(const ScanRecord& record, CapabilitySet& caps) override;
  int Begin(const ScanRecord& record, CapabilitySet& caps) override;
  // Output lines have the image's bytes per line (which differ from the
  // input's with de-screening).
  int Process(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine, bool last,
              std::vector<uint8_t>* out) override;
  void Release() override;

  uint32_t OutputLineBytes() const { return post_.OutputLineBytes(); }

 private:
  int RunBand(std::vector<uint8_t>* out);

  PostProcessing post_;
  ScanRecord& record_;
  std::vector<uint8_t> pending_;  // input lines not yet part of a band
  int32_t bandLines_ = 0;         // output lines planned per band
  bool first_ = true;
  bool planned_ = false;
};

}  // namespace qv
