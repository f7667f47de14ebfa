#pragma once

class QAbstractItemView;

namespace kuv {

// Keeps a grid's current cell at the same row and column when its model is reset (re-read
// with different rows), so the operator's place in the grid stays where it was; a row past
// the new end moves to the last row.
void keepCurrentCellAcrossResets(QAbstractItemView &view);

} // namespace kuv
