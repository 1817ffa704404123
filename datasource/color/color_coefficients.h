// The scanner's 3 x 3 colour-correction matrix: the per-model coefficients
// (1/32 units, row by row), their overrides in QVSRCE.INI [ColorProfile],
// the order and sign-and-magnitude byte coding in which the scan record
// carries them to the scanner, and the floating-point matrix the user
// interface shows.
#pragma once

#include <cstdint>

#include "ini_store.h"
#include "scan_record.h"

namespace qv {

// The natural coefficient that device byte i carries.
extern const int kDeviceOrder[9];

// The model's row of nine coefficients in 1/32 units; the neutral matrix for
// a null or unknown name (names compare exactly).
const int8_t* ModelCoefficients(const char* modelCodeName);

// v >= 0 as min(v, 127); v < 0 as 0x80 | min(-v, 127).
uint8_t EncodeCoefficient(int v);
// The coefficient a byte stands for, in 1/32 units: 0..127 positive,
// 0x81..0xFF negative; 0x80 is minus zero, 0.
int DecodeCoefficient(uint8_t byte);

// The nine device bytes for the model: byte i codes natural coefficient
// kDeviceOrder[i], [ColorProfile] "Coeff<k>" overriding the table.
void LoadDeviceCoefficients(IniStore& ini, const char* modelCodeName, uint8_t out[9]);
// The neutral matrix in device order and coding.
void NeutralDeviceCoefficients(uint8_t out[9]);
// The matrix row by row as coefficient / 32, with the same overrides.
void LoadColorMatrix(IniStore& ini, const char* modelCodeName, float out[9]);

// Opening the device: the record's coefficients (device order and coding)
// and its colour matrix from the record's model and [ColorProfile].
void LoadInitialColorValues(IniStore& ini, ScanRecord& record);

}  // namespace qv
