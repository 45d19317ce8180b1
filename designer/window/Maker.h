// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tabulor {

// The maker's site, fixed when the program is built (DDSGEN_MAKER_HOST).
QString makerHost();
// As shown in the window caption and on the link button.
QString makerWebAddress();
// The donation page the link button opens.
QString donationAddress();

} // namespace tabulor
