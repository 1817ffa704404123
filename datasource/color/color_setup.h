// The scan session's colour needs met from the model tables: the
// coefficients the scanner receives and the check of the colour profile
// before a colour-matched scan.
#pragma once

#include <string>

#include "color_coefficients.h"
#include "icc_profile.h"
#include "ini_store.h"
#include "session_ports.h"

namespace qv {

class ModelColorSetup : public ColorSetup {
 public:
  ModelColorSetup(IniStore& ini, ProfileCheckHost& host, std::string profileFolder)
      : ini_(ini), host_(host), profileFolder_(std::move(profileFolder)) {}
  void ModelCoefficients(ScanRecord& record) override;
  void NeutralCoefficients(ScanRecord& record) override;
  // Chooses the model's profile into iccProfileName and checks it; a
  // missing profile has been reported through the host.
  bool ProfileAvailable(ScanRecord& record) override;

 private:
  IniStore& ini_;
  ProfileCheckHost& host_;
  std::string profileFolder_;
};

}  // namespace qv
