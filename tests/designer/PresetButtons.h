// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/Presets.h"
#include "tests/designer/WindowDriver.h"

#include <QGroupBox>
#include <QPushButton>

// The code of the preset whose button reads `caption`, or -1 (which `preset` ignores).
inline int presetCode(const char* caption) {
    const tabulor::Preset* p = tabulor::findPreset(caption);
    return p ? p->code : -1;
}

// The preset button in GroupBox1 that reads `caption`, or nullptr.
inline QPushButton* presetButton(const tabulor::TForm1& form, const QString& caption) {
    for (QPushButton* b :
         windowdriver::control<QGroupBox>(form, "GroupBox1")->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}
