// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/Maker.h"

#ifndef DDSGEN_MAKER_HOST
#error "DDSGEN_MAKER_HOST must name the maker's web host"
#endif

namespace tabulor {

// Builds the maker's web addresses from one host name, which the build must define as a string
// literal.
QString makerHost() {
    return QStringLiteral(DDSGEN_MAKER_HOST);
}

QString makerWebAddress() {
    return makerHost();
}

QString donationAddress() {
    return QStringLiteral("https://") + makerHost() + QStringLiteral("/all/donate/");
}

} // namespace tabulor
