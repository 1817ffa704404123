// The data types that each group's dispatch table routes, in table order.
// The source's tables are checked against these lists when it is compiled,
// so that a program walking every triplet the source knows walks a row
// added later as well.
#pragma once

#include <cstddef>

#include "twain_protocol.h"

namespace qv {

inline constexpr TW_UINT16 kControlTableDats[] = {
    DAT_IDENTITY,    DAT_USERINTERFACE, DAT_CAPABILITY,    DAT_STATUS,
    DAT_SETUPMEMXFER, DAT_SETUPFILEXFER, DAT_XFERGROUP, DAT_PENDINGXFERS,
};

inline constexpr TW_UINT16 kImageTableDats[] = {
    DAT_IMAGEINFO,   DAT_IMAGELAYOUT, DAT_IMAGEMEMXFER,   DAT_IMAGENATIVEXFER, DAT_IMAGEFILEXFER,
    DAT_PALETTE8,    DAT_RGBRESPONSE, 0x8001 /* DAT_AUTOTONETABLES */, 0x8002 /* DAT_COLORMATRIX */,
};

}  // namespace qv
