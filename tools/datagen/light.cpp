// Writes the light shapes ("lightidx.mul"/"light.mul"): round glows of growing radius.
#include "ByteWriter.h"
#include "DataSet.h"

#include <cmath>

namespace datagen {

void WriteLight(DataSet& set) {
    ByteWriter index, shapes;
    for (int n = 0; n < 100; ++n) {
        if (n >= 10) {
            index.I32(-1);
            index.I32(-1);
            index.U32(0);
            continue;
        }
        // Shape n: radius 12 + 8n pixels; intensity falls off linearly from 31 at the centre.
        int r = 12 + 8 * n, side = 2 * r;
        index.U32(static_cast<uint32_t>(shapes.Size()));
        index.U32(static_cast<uint32_t>(side * side));
        index.U16(side);
        index.U16(side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
                shapes.U8(d >= r ? 0 : static_cast<int>(31.0 * (1.0 - d / r) + 0.5));
            }
    }
    set.Add("lightidx.mul", std::move(index.Bytes()));
    set.Add("light.mul", std::move(shapes.Bytes()));
    set.Set("light_shapes", "0-9, round, radius 12 + 8n pixels; 10-99 absent");
}

}  // namespace datagen
