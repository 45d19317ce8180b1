// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/RasterBits.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace tabulor {

// Undo and redo of the drawing. Each step keeps the raster as it was, at one bit per pixel; the
// oldest steps are forgotten beyond the capacity.
class UndoHistory {
public:
    static constexpr int kDefaultCapacity = 100;

    explicit UndoHistory(int capacity = kDefaultCapacity) : m_capacity(capacity) {}

    // Keeps `before`, the drawing as it was before a change. A change makes what was undone
    // unreachable, so the redo steps go.
    void record(const RasterBits& before);
    // The drawing to go back to, keeping `current` for redo; nothing when there is no step.
    std::optional<RasterBits> undo(const RasterBits& current);
    // The drawing to go forward to, keeping `current` for undo; nothing when there is no step.
    std::optional<RasterBits> redo(const RasterBits& current);

    int undoCount() const { return static_cast<int>(m_undo.size()); }
    int redoCount() const { return static_cast<int>(m_redo.size()); }
    int capacity() const { return m_capacity; }

private:
    void push(std::deque<RasterBits>& steps, const RasterBits& bits);

    int m_capacity;
    std::deque<RasterBits> m_undo;
    std::deque<RasterBits> m_redo;
};

} // namespace tabulor
