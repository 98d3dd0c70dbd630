// The contour values (the eight neighbours' solid bits) whose cell the collision clean-up
// clears: the same list World::mClearedContours holds, as a table for the per-cell test.
#pragma once

namespace Tumbel {

bool isClearedContour(int value);

} // namespace Tumbel
