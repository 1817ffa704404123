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
  // Holds no scan record: each scan's Begin is handed the record the
  // device scans with (the source has none before it is opened).
  explicit TransferPostProcessor(IniStore& ini) : post_(ini) {}

  bool Applies(const ScanRecord& record, CapabilitySet& caps) override;
  // With de-screening sets the record's resolution and device area to the
  // de-screening scan.
  int Begin(ScanRecord& record, CapabilitySet& caps) override;
  PostGeometry Geometry() const override;
  // Output lines have the image's bytes per line (which differ from the
  // input's with de-screening).
  int Process(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine, bool last,
              std::vector<uint8_t>* out) override;
  // The whole image as one strip.
  int ProcessImage(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine,
                   std::vector<uint8_t>* out) override;
  // The unsharp mask alone filters the whole image in place; de-screening
  // needs a work image of the scan's size (the native transfer takes it
  // band by band instead).
  bool WholeImageInPlace() const override;
  // The filters write the image into dest: no copy of it on the way.
  int ProcessImageInto(const uint8_t* lines, uint32_t count, uint32_t bytesPerLine,
                       uint8_t* dest, uint64_t destBytes) override;
  void Release() override;

  uint32_t OutputLineBytes() const { return post_.OutputLineBytes(); }

 private:
  int RunBand(std::vector<uint8_t>* out);
  // The post-processing's message code of its failure, or kPostFailed.
  int Failure() const { return post_.messageCode() != 0 ? post_.messageCode() : kPostFailed; }

  PostProcessing post_;
  std::vector<uint8_t> pending_;  // input lines not yet part of a band
  int32_t bandLines_ = 0;         // output lines planned per band
  bool first_ = true;
  bool planned_ = false;
};

}  // namespace qv
