// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirmwareElf.h"

#include <QFile>

namespace fwtest {

QString elfPath() {
    // A variable set but empty counts as unset, leaving the path from the compile-time macro of
    // the same name.
    const QByteArray env = qgetenv("DDSGEN_FIRMWARE_ELF");
    return env.isEmpty() ? QStringLiteral(DDSGEN_FIRMWARE_ELF) : QString::fromLocal8Bit(env);
}

QString missingFirmware() {
    // Existence alone is tested, on the overriding path too.
    if (QFile::exists(elfPath()))
        return {};
    return QStringLiteral("no firmware at %1: './run firmware' builds it").arg(elfPath());
}

} // namespace fwtest
