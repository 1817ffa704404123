/*
 * Connects the scan record to the coefficient tables and the profile check, passing on the INI
 * store, host and folder it was given.
 */
#include "color_setup.h"

#include "color_coefficients.h"

namespace qv {

void ModelColorSetup::ModelCoefficients(ScanRecord& record) {
  LoadDeviceCoefficients(ini_, record.modelCodeName, record.colorCoefficients);
}

void ModelColorSetup::NeutralCoefficients(ScanRecord& record) {
  NeutralDeviceCoefficients(record.colorCoefficients);
}

bool ModelColorSetup::ProfileAvailable(ScanRecord& record) {
  ChooseProfile(record, record.modelCodeName);
  // Any result but 1 counts as unavailable.
  return CheckProfile(record, profileFolder_, host_) == 1;
}

}  // namespace qv
