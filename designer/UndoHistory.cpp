// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/UndoHistory.h"

namespace tabulor {

// Moves rasters between two bounded stacks: stepping back or forward pops the newest entry of one
// and pushes the caller's current raster onto the other, and a push beyond the capacity drops the
// oldest.
void UndoHistory::push(std::deque<RasterBits>& steps, const RasterBits& bits) {
    steps.push_back(bits);
    while (static_cast<int>(steps.size()) > m_capacity)
        steps.pop_front();
}

void UndoHistory::record(const RasterBits& before) {
    push(m_undo, before);
    m_redo.clear();
}

std::optional<RasterBits> UndoHistory::undo(const RasterBits& current) {
    if (m_undo.empty())
        return std::nullopt;
    // Copied out first, since pop_back destroys the element.
    RasterBits back = m_undo.back();
    m_undo.pop_back();
    push(m_redo, current);
    return back;
}

std::optional<RasterBits> UndoHistory::redo(const RasterBits& current) {
    if (m_redo.empty())
        return std::nullopt;
    RasterBits forward = m_redo.back();
    m_redo.pop_back();
    push(m_undo, current);
    return forward;
}

} // namespace tabulor
